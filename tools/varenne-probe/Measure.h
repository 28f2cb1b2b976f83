// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/CaptureAnalysis.h"
#include "analysis/FilterSeparation.h"
#include "analysis/LatencyDetection.h"
#include "audio_files/RecordingReader.h"
#include "estimation/EstimationMethod.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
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
    double timeoutMs = 600000.0;
};

struct MeasureResult
{
    std::vector<double> table;       // the plug-in's table after the freeze
    std::vector<double> fittedTable; // the same estimate in the units of measuredY, before any placing at f(0) = 0
    juce::MemoryBlock presetData;    // the .tfunc file image
    juce::String artist;
    double latencyX = 0.0; // as the parameters hold them (after their rounding)
    double latencyY = 0.0;
    int captureLength = 0;
    size_t estimatedPairs = 0; // pairs the estimator received
    analysis::DelayEstimate detectedDelay;
    analysis::CoveredRange covered;
    analysis::BranchGap branchGap;
    double reproductionErrorDb = 0.0; // the curve with the filters found around it, against Y
    double curveOnlyErrorDb = 0.0;    // the curve alone against Y
    // The linear filtering found around the curve on a steady tone; when it is compensated, the
    // curve is estimated from the capture as the curve itself saw it.
    analysis::FilterSeparation filters;
    bool placedAtZero = false; // the return holds no DC, so the curve was moved to f(0) = 0
    // The capture the estimator received (compensated when the filters are), each normalised to
    // its peak, and those peaks; and Y as returned, in the units of measuredY.
    std::vector<double> measuredX;
    std::vector<double> measuredY;
    std::vector<double> returnedY;
    double peakX = 0.0;
    double peakY = 0.0;
};

// Streams the recording through the plug-in's processor in host-sized blocks (sidechain = X,
// main input = Y), freezes at its end as the editor does and returns what the plug-in would
// export. When the capture is a steady tone with filtering around the curve, the filtering is
// taken out and the same estimator measures the curve the device itself holds. Fails on a recording shorter than the
// capture length, on silent X or Y in the part that is measured, or when the estimate does not arrive within the
// timeout. Progress and hints go to `log`. Call on the message thread.
MeasureResult measureRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               std::ostream& log);

// The "measure" subcommand: arguments after the word "measure".
int runMeasureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const measureHelp;
} // namespace varenne_cli
