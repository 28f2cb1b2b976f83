// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/CaptureAnalysis.h"
#include "analysis/LatencyDetection.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/ProbeAlignment.h"
#include "audio_files/RecordingReader.h"
#include "estimation/EstimationMethod.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace varenne_cli
{
// Settings of one measurement, in the plug-in's own terms (its method, and choice indices as its
// parameters hold them).
struct MeasureSettings
{
    EstimationMethod method = EstimationMethod::Mean;
    int smoothing = 50;
    int lengthIndex = 2; // "Capture Length": 16k, 32k, 64k, 128k
    double latencyX = 0.0;
    double latencyY = 0.0;
    bool autoLatency = false;
    bool delayFromMarker = false;                // X and Y are aligned by the probe's broadband marker
    bool delayFound = false;                     // X and Y are aligned by the delay found over the take
    std::optional<juce::String> artist;          // none: the stored artist name
    std::optional<std::pair<int, int>> plotSize; // --size; none: the picture's own default
};

struct MeasureResult
{
    // The pairs as the estimator received them (between the filters found, when they were taken
    // out) and the fits compared on them: the curve written is fits.fit, in the units of
    // capture.y before any placing at f(0) = 0, fits.fit.curve after it.
    analysis::PreparedCapture capture;
    analysis::MethodComparison fits;
    juce::MemoryBlock presetData; // the .tfunc file image
    juce::String artist;
    double latencyX = 0.0; // as the plug-in's parameters hold them (steps of 0.01)
    double latencyY = 0.0;
    int captureLength = 0;
    analysis::DelayEstimate detectedDelay;
    analysis::CoveredRange covered;
    double curveOnlyErrorDb = 0.0; // the curve alone against Y as returned

    const std::vector<double>& table() const noexcept { return fits.fit.curve; }
    EstimationMethod method() const noexcept { return fits.fit.method; }
};

// Measures the curve as the plug-in's freeze does, with the same pipeline: the newest
// capture-length pairs aligned by the latencies, the filtering around the curve found on a steady
// tone and taken out, the curve estimated and compared with the other method's (with
// `automaticMethod` the better one is kept). Fails on a recording shorter than the capture length,
// on latencies that leave no pairs and on silent X or Y in the part that is measured.
// A return of the probe's edition with a band section (`alignment`, as the recording was aligned)
// has its filters identified over the whole band.
MeasureResult measureRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               bool automaticMethod = false, const analysis::ProbeAlignment* alignment = nullptr);
// Its two steps: the capture prepared (latencies, pairs, filters, covered range), then the
// curve fitted, compared and encoded.
MeasureResult prepareRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               const analysis::ProbeAlignment* alignment = nullptr);
void fitRecording(MeasureResult& result, const MeasureSettings& settings, bool automaticMethod);

// "16k", "32k", "64k" or "128k": the plug-in's "Capture Length" choice.
juce::String captureLengthName(int index);
} // namespace varenne_cli
