// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Measure.h"
#include "ProbeMeasurement.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace varenne_cli
{
// Limits beyond which a device is called not static, set from generated devices playing the
// probe at 48 kHz with white noise 60 dB below full scale in the return. Largest values of the
// static ones (tanh, asymmetric tanh, hard clip at 0.6): branch gap 5.5e-4, level misfit 0.0145
// (the hard clip's -18 dB segment, mostly the noise), reproduction -42.9 dB, drift 2.4e-5, echo
// 0.065 (the correlation's noise floor). Non-static ones: a compressor (5 ms / 100 ms, gain
// 1 / (1 + 4 env)) misfits its level segments by 0.20 .. 0.60; a 75 ms echo at 0.3 returns the
// marker at 0.38 and opens a 0.50 branch gap; a 40 Hz first-order high-pass opens a 0.74 gap.
struct VerdictLimits
{
    static constexpr double hysteresis = 0.02;      // branch gap, of Y's peak
    static constexpr double levelDependence = 0.05; // RMS misfit on a level segment, of its RMS
    static constexpr double reproductionDb = -30.0; // best method's reproduction error
    static constexpr double drift = 0.01;           // relative change of the output's gain
    static constexpr double echo = 0.15;            // second marker copy, of the main one
    static constexpr double betterMethodDb = 10.0;  // the other method must beat this by so much
};

struct LevelCheck
{
    double levelDb = 0.0; // of the probe's segment, against its full-level tone
    bool present = false; // the return holds the settled part of the segment
    double misfit = 0.0;  // RMS(curve(x) - y) / RMS(y) over it
};

struct DeviceVerdict
{
    bool isStatic = true;
    juce::StringArray reasons; // why not, one short phrase each
    juce::StringArray notes;   // everything else worth knowing, for the report
    std::optional<double> hysteresis;
    std::optional<double> hysteresisAt;
    std::optional<double> levelDependence; // largest misfit of the level checks (probe only)
    std::vector<LevelCheck> levels;
    std::optional<double> drift;
    double reproductionErrorDb = 0.0;
    double otherMethodErrorDb = 0.0;
    std::optional<int> betterMethod; // algorithm index (0 ODR, 1 Mean) that reproduces markedly better
};

// Judges from the finished measurement whether the device behaves as a static curve: the gap
// between rising and falling branches, the curve against the probe's level segments, how well
// the curve (and the other method's curve, estimated from the same capture) reproduces Y, the
// drift of the output's gain from the start to the end of the steady tone and an echo of the
// probe's marker.
DeviceVerdict assessDevice(const MeasureResult& result, const PreparedMeasurement& prepared);
} // namespace varenne_cli
