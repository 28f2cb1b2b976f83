// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/Probe.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace analysis
{
// The noise of a return over the probe's lead-in silence: what varies about the mean there,
// since a device whose output sits on a DC offset returns a constant, not noise. Read over the
// middle half of the silence before marker A, so that neither the probe's start nor a return
// that lags reaches into it. `returned` holds the return from probe sample `probeOffset` on;
// nothing when it holds no part of that stretch.
std::optional<double> leadInNoiseRms(const ProbeLayout& layout, const std::vector<double>& returned,
                                     std::size_t probeOffset = 0);

// The noise of a take's Y where X is quiet (RMS below 1/1000 of its peak) over `window` samples
// (43 ms at 48 kHz): the lower quartile of Y's RMS about its mean over those stretches, so that a
// device's tail after the input stops counts little. Nothing when X is never quiet that long.
std::optional<double> quietStretchNoiseRms(const std::vector<double>& x, const std::vector<double>& y,
                                           std::size_t window = 2048);

// How a device's return of the probe sits in the input's range, read before it is measured: a
// clipped return measures the interface rather than the device, one buried in noise measures
// the noise. `recorded` is what the input recorded from the moment the probe started.
struct ReturnLevel
{
    double peak = 0.0;            // largest magnitude
    std::size_t flatRun = 0;      // longest run of identical samples at or above flatRunLevel
    double flatRunValue = 0.0;    // the magnitude of that run
    double noiseRms = 0.0;        // leadInNoiseRms
    double toneRms = 0.0;         // of the loudest 0.1 s window, about its mean
    double signalToNoiseDb = 0.0; // toneRms against noiseRms; +inf over digital silence
};

struct ReturnLimits
{
    static constexpr double clipPeak = 0.98855309465693886; // -0.1 dBFS
    static constexpr double flatRunLevel = 0.9;             // above the probe's own peak of -1 dBFS
    static constexpr double silentPeak = 1e-5;              // -100 dBFS: nothing came back
    static constexpr double noReturnDb = 6.0;               // the tone is not above the noise
    static constexpr double windowSeconds = 0.1;
};

// Identical samples in a row that mean a converter or a digital stage clipped: at the probe's
// 110 Hz a sine's samples around its peak differ by more than a 16-bit step over this many.
std::size_t flatRunLimit(double sampleRate);

ReturnLevel measureReturnLevel(const Probe& probe, const std::vector<double>& recorded);

// What keeps a return from being measured, the first that applies.
enum class ReturnProblem
{
    none,
    silent,  // nothing came back
    noReturn, // nothing louder than the noise came back
    clipped, // the peak reaches the clip level
    flatTops // a run of identical samples at the top: clipped below full scale
};
// A quiet return is measured: the verdict judges each finding against what its noise explains.
ReturnProblem returnProblem(const ReturnLevel& level, double sampleRate);
} // namespace analysis
