// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/ToneAnalysis.h"

#include <cstddef>
#include <vector>

namespace analysis
{
// The harmonics the measurement picture compares: the fundamental and harmonics 2 .. 10.
constexpr std::size_t comparedHarmonics = 10;
// A harmonic weaker than this (or absent) reads as this level.
constexpr double harmonicLevelFloorDb = -200.0;

// The levels of harmonics 1 .. count of omega in v, in dB relative to harmonic 1 (so the first
// is 0), each no lower than harmonicLevelFloorDb. NaN for the harmonics at or above half the
// sample rate, and for all of them when v holds no fundamental.
std::vector<double> harmonicLevelsDb(const std::vector<double>& v, double omega, std::size_t count);

// The harmonics of a device's return against those of its clone (the curve applied to the same
// input), when the input is a steady tone.
struct HarmonicComparison
{
    bool measured = false;        // x is a steady tone and both outputs hold its fundamental
    SteadyTone tone;              // of x
    std::vector<double> deviceDb; // of y, harmonics 1 .. count (harmonicLevelsDb)
    std::vector<double> cloneDb;  // of curve(x), read with evaluateCurve
};

// x and y sample for sample (the longer one is cut); y in any units.
HarmonicComparison compareHarmonics(const std::vector<double>& table, const std::vector<double>& x,
                                    const std::vector<double>& y, std::size_t count = comparedHarmonics);
// The same with the clone's output given: what a clone of the device played on x.
HarmonicComparison compareOutputs(const std::vector<double>& x, const std::vector<double>& y,
                                  const std::vector<double>& clone, std::size_t count = comparedHarmonics);
} // namespace analysis
