// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/CloneValidation.h"
#include "analysis/FilterSeparation.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/ProbeAlignment.h"
#include "estimation/EstimationMethod.h"

#include <optional>
#include <vector>

namespace analysis
{
// Limits beyond which a device is called not static, set from generated devices playing the
// probe at 48 kHz with white noise 60 dB below full scale in the return. Largest values of the
// static ones (tanh, asymmetric tanh, hard clip at 0.6): branch gap 5.5e-4, level misfit 0.0145
// (the hard clip's -18 dB segment, mostly the noise), reproduction -42.9 dB, drift 2.4e-5, echo
// 0.065 (the correlation's noise floor). Non-static ones: a compressor (5 ms / 100 ms, gain
// 1 / (1 + 4 env)) misfits its level segments by 0.20 .. 0.60; a 75 ms echo at 0.3 returns the
// marker at 0.38 and opens a 0.50 branch gap. Inside coupling filters (high-passes of 1-40 Hz
// before and after, an elliptic low-pass, 44.1 to 96 kHz, noise 90 dB down) and after their
// compensation, static curves leave branch gaps up to 2.0e-3 (a two-slope knee), level
// misfits up to 3.6e-3 and reproduction errors up to -54.6 dB; a compressor, an echo and a
// backlash there leave their phases unexplained, stay uncompensated and show gaps of
// 0.27 .. 0.76, level misfits of 0.07 .. 0.63 and reproduction errors of -17 .. -12 dB.
struct VerdictLimits
{
    static constexpr double hysteresis = 0.02;      // branch gap, of Y's peak
    static constexpr double levelDependence = 0.05; // RMS misfit on a level segment, of its RMS
    static constexpr double reproductionDb = -30.0; // best method's reproduction error
    static constexpr double drift = 0.01;           // relative change of the output's gain
    static constexpr double echo = 0.15;            // second marker copy, of the main one
    static constexpr double betterMethodDb = 10.0;  // the other method must beat this by so much
    // What the return's noise (RMS sigma, measured once) explains of each finding, as a
    // multiple of sigma against what the finding is measured on: the branch gap of sigma over
    // Y's peak, a level segment's misfit of sigma over the segment's RMS, the reproduction
    // error's power of sigma^2 over Y's mean square. Measured on static curves (tanh, a
    // tube-like curve) returned 20 to 60 dB over white noise: the gap reaches 1.6 sigma / peak,
    // a segment's misfit 4.4 sigma / RMS, the reproduction error's power 16 sigma^2 / mean
    // square (a curve fitted in that much noise is itself off); a compressor, an echo and a
    // backlash 45 dB over the noise stay not static. A finding beyond its limit by no more than
    // the noise explains is a recording limit, not the device's; to judge it, the noise must
    // explain at most half the limit.
    static constexpr double noiseGap = 4.0;
    static constexpr double noiseMisfit = 6.0;
    static constexpr double noisePower = 16.0;
    // The clone's ESR on material the curve was not fitted on (ValidationBands::fair).
    // Measured on the probe's markers of the chains above: static curves in first-order
    // coupling filters 4.4e-4 .. 8.1e-4 (the low-pass the clone does not play gives 8e-4 of it
    // with a whole-sample delay, the interpolation of a fractional one 2e-4; without either
    // 4e-5), a two-slope knee 5.6e-3, curves behind a second-order high-pass before them 0.021
    // and 0.023 (played as the first-order one with its phase at the tone); not static: an
    // echo 0.059, a backlash 0.12, a compressor 0.29.
    static constexpr double validationEsr = ValidationBands::fair;
};

struct LevelCheck
{
    double levelDb = 0.0; // of the probe's segment, against its full-level tone
    bool present = false; // the return holds the settled part of the segment
    double misfit = 0.0;  // RMS(curve(x) - y) / RMS(y) over it
    double returnRms = 0.0; // Y's RMS over it, as returned
};

// Why the device is not static. `limit` is the VerdictLimits value crossed.
struct VerdictReason
{
    enum class Kind
    {
        Echo,            // amount: the marker's second copy, of its strength; at: seconds after the first
        Hysteresis,      // amount: the branch gap, of Y's peak; at: the normalised input
        LevelDependence, // amount: the largest misfit (DeviceVerdict::levels holds each)
        Reproduction,    // amount: the best reproduction error of both methods, in dB
        Drift,           // amount: the relative change of the output's gain
        NoisyReturn,     // amount: the probe's tone over the return's noise, in dB
        CloneUnlike      // amount: the clone's ESR on held-out material; at: its seconds
    };
    Kind kind = Kind::Hysteresis;
    double amount = 0.0;
    double at = 0.0;
    double limit = 0.0;
};

// A finding beyond its limit that the return's noise explains: the recording cannot tell the
// device's behaviour there, and the return must be recorded louder (or with less noise).
struct RecordingLimit
{
    enum class Kind
    {
        LevelSegment, // amount: its misfit; levelDb: the segment's level
        BranchGap,    // amount: the gap, of Y's peak
        Reproduction, // amount: the best reproduction error, in dB
        // A take that cannot tell the coupling filters around the curve, which turn its output
        // as a device with memory would: too short (limit: the seconds it needs), or holding too
        // little low end. amount: the reproduction error, in dB.
        ShortTake,
        TakeWithoutLowEnd
    };
    Kind kind = Kind::BranchGap;
    double amount = 0.0;
    double limit = 0.0;
    double explained = 0.0;    // what the noise explains, in the amount's units
    double levelDb = 0.0;      // LevelSegment: the segment's level against the full-level tone
    double aboveNoiseDb = 0.0; // what it is measured on (the segment, Y) over the noise, RMS
    // The return's peak, in dBFS, at which the noise would explain at most half the limit.
    double neededPeakDbfs = 0.0;
};

// Everything else worth knowing.
struct VerdictNote
{
    enum class Kind
    {
        HysteresisNotMeasured, // X does not both rise and fall over a common range
        LevelSegmentMissing,   // levelDb: the segment the return does not hold
        MarkersDisagree,       // delay, otherDelay: the two markers' delays (separate clocks?)
        NotTheProbe,           // X is not the probe: no level segments to compare
        NoSteadyTone           // X is no steady tone: no drift to judge
    };
    Kind kind = Kind::NotTheProbe;
    double levelDb = 0.0;
    double delay = 0.0;
    double otherDelay = 0.0;
};

struct DeviceVerdict
{
    bool isStatic = true; // no reasons and no recording limits
    std::vector<VerdictReason> reasons;
    // Findings the noise explains. With no reasons beside them the device is not judged.
    std::vector<RecordingLimit> recordingLimits;
    // The return's noise RMS in its own units: the probe's lead-in silence, or a take's quietest
    // stretches; none when neither holds any.
    std::optional<double> noiseRms;
    std::vector<VerdictNote> notes;
    std::optional<double> hysteresis;
    std::optional<double> hysteresisAt;
    std::optional<double> levelDependence; // largest misfit of the level checks (probe only)
    std::vector<LevelCheck> levels;
    std::optional<double> drift;
    // Y's RMS over its noise; none without a measured noise (digital silence or a constant is none).
    std::optional<double> noiseMarginDb;
    double reproductionErrorDb = 0.0;
    std::optional<double> otherMethodErrorDb; // none when the other method gives no estimate
    std::optional<EstimationMethod> betterMethod; // the other method, when it reproduces markedly better
    std::optional<CloneValidation> validation;    // none when the caller had no material to give
};

// Judges whether the device behaves as a static curve: the gap between rising and falling
// branches, the curve against the probe's level segments, how well the curve (and the other
// method's curve) reproduces Y, the drift of the output's gain from the start to the end of the
// steady tone and an echo of the probe's marker. `recording` is the recording the capture was
// taken from: when X is the probe, its level segments, drift windows, lead-in and markers are
// checked; null, or not the probe: no such checks. `validation`: the clone on material the curve
// was not fitted on; a device static by every other check whose clone is poor there is not static.
DeviceVerdict assessDevice(const PreparedCapture& capture, const MethodComparison& fits,
                           const ProbeAlignment* recording = nullptr, const CloneValidation* validation = nullptr);
} // namespace analysis
