// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/CaptureAnalysis.h"
#include "analysis/Probe.h"

#include <vector>

namespace analysis
{
// One measurement of a device with the probe played at one level: its curve, X's peak over the
// final tone (the curve's input of 1) and the RMS of the return over that tone, so that curves
// measured at different levels can be laid over each other in full-scale units. The RMS
// scales the curve (against the curve's own RMS over a sine of that peak): neither the peak nor
// the mean of a return through coupling filters is the curve's, and noise moves an RMS least.
// Each curve is then taken from f(0).
struct LevelCurve
{
    double levelDbfs = 0.0;
    const std::vector<double>* table = nullptr;
    double inputPeak = 0.0;
    double outputRms = 0.0;
    CoveredRange covered; // of inputPeak
};

// The RMS about its mean of a return over the probe's settled full-level tone; `y` holds the
// return from probe sample `probeOffset` on. Zero when it holds none of it.
double settledToneRms(const ProbeLayout& layout, const std::vector<double>& y, size_t probeOffset);

// How much a device's curve changes with the level it is played at. A static device's curves
// are one curve, whatever the level: measured on generated static devices inside coupling
// filters with noise 60 dB down, played at -24, -12, -6 and 0 dBFS, they differ by at most 0.046
// of the output's peak over the input all share (a tube-like curve; the quietest take's edges,
// 36 dB over the noise, and the hard knee's smoothing account for most of it); a compressor's
// by 0.70.
struct LevelComparison
{
    static constexpr double agreement = 0.1; // of the output's peak over the shared input

    bool compared = false;          // the levels share an input range
    double sharedLowest = 0.0;      // that range, as a fraction of full scale
    double sharedHighest = 0.0;
    double largestDifference = 0.0; // between any two curves, of the largest output over it
    double atInput = 0.0;           // where, as a fraction of full scale
    bool agree() const noexcept { return compared && largestDifference <= agreement; }
};

// The curves over the input range all of them cover, in full-scale units.
LevelComparison compareLevelCurves(const std::vector<LevelCurve>& curves);
} // namespace analysis
