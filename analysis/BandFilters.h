// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/LinearFilter.h"
#include "analysis/Probe.h"

#include <array>
#include <optional>
#include <vector>

namespace analysis
{
// The probe's band section as the measured pairs see it: for each level one period of X and of
// Y, each averaged over the measured periods, aligned as the pairs are.
struct BandLevel
{
    std::vector<double> x;
    std::vector<double> y;
};
struct BandSection
{
    double sampleRate = 0.0;
    std::vector<BandLevel> levels;
};

// The band section of an aligned return of `probe` (withBand edition): probe sample p sits at
// index p - probeOffset of x and y, X delayed by latencyX and Y by latencyY as the pairs are.
// Nothing when the probe has no band section, the recording does not hold it whole, or a level
// holds no finite periods.
std::optional<BandSection> bandSectionOf(const Probe& probe, const std::vector<double>& x, const std::vector<double>& y,
                                         std::size_t probeOffset, double latencyX, double latencyY);

// The filter before the curve as the band section shows it: the shapes of the gear in front of
// a saturating stage (a coupling high-pass up to 60 Hz, a low shelf at 20 Hz .. 1 kHz and a high
// shelf from 1 kHz, each within 15 dB), minimum phase.
struct BeforeShape
{
    double highPassHz = 0.0;
    double lowShelfHz = 200.0;
    double lowShelfDb = 0.0;
    double highShelfHz = 3000.0;
    double highShelfDb = 0.0;
    // Where within a sample the curve sees X: a digital curve's aliases depend on it, so it
    // belongs before the curve; for a curve that does not alias it is the filter after's.
    double delaySamples = 0.0;
};

// The filters around the curve over the whole band: the one before as a shape, the one after as
// measured (whatever it is: tone controls, resonances, the converters' low-pass), as a high-pass
// section for its long low-frequency tail and an impulse response of a few milliseconds.
struct BandFilters
{
    BeforeShape shape;
    LinearFilter before; // unit gain at the tone, so that the curve measured on the tone is the curve
    LinearFilter after;  // from the curve's output (times outputScale) to Y
    double misfit = 0.0; // of the band section's energy, what the filters and the curve leave
    double lateEnergy = 0.0; // of the after filter's response beyond its few milliseconds: an echo's
    // The corners of the filter after's high-pass section, in Hz (0: none).
    std::array<double, 2> afterCornersHz {};
    // Whether the curve they were found around returns a tone upright (its fundamental in phase
    // with the tone driving it) or upside down: with the filters, it says which way the tone's
    // pairs lie.
    bool curveUpright = true;
};

// Identifies the filters between which `curve` (input in units of inputPeak, output times
// outputScale) reproduces the band section best. toneOmega: where the filter before has unit gain.
// From `previous` (the filters found around a curve a little different) it follows them with a
// few steps. Without `refineBefore` the filter before is taken as it was (flat when there is no
// previous) and only the one after is measured.
std::optional<BandFilters> identifyBandFilters(const BandSection& band, const std::vector<double>& curve,
                                               double inputPeak, double outputScale, double toneOmega,
                                               const BandFilters* previous = nullptr, bool refineBefore = true);
} // namespace analysis
