// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"
#include "CaptureAnalysis.h"
#include "LatencyDetection.h"
#include "OutputFiles.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <vector>

namespace varenne_cli
{
// Settings of one measurement, in the plug-in's own terms (choice indices as its parameters).
struct MeasureSettings
{
    int algorithmIndex = 1; // "Capture Algorithm": 0 = ODR, 1 = Mean
    int smoothing = 50;
    int lengthIndex = 2; // "Capture Length": 16k, 32k, 64k, 128k
    double latencyX = 0.0;
    double latencyY = 0.0;
    bool autoLatency = false;
    std::optional<juce::String> artist; // none: the stored artist name
    bool renderPlot = false;
    int plotWidth = 640;
    int plotHeight = 640;
    double timeoutMs = 600000.0;
};

struct MeasureResult
{
    std::vector<double> table;    // the plug-in's table after the freeze
    juce::MemoryBlock presetData; // the .tfunc file image
    juce::String artist;
    juce::MemoryBlock plotPng; // empty unless a plot was asked for
    double latencyX = 0.0;     // as the parameters hold them (after their rounding)
    double latencyY = 0.0;
    int captureLength = 0;
    size_t estimatedPairs = 0; // pairs the estimator received
    DelayEstimate detectedDelay;
    CoveredRange covered;
    BranchGap branchGap;
    double reproductionErrorDb = 0.0;
    // The capture the estimator received, each normalised to its peak, and those peaks.
    std::vector<double> measuredX;
    std::vector<double> measuredY;
    double peakX = 0.0;
    double peakY = 0.0;
};

// Streams the recording through the plug-in's processor in host-sized blocks (sidechain = X,
// main input = Y), freezes at its end as the editor does and returns what the plug-in would
// export. Fails on a recording shorter than the capture length, on silent X or Y in the part
// that is measured, or when the estimate does not arrive within the timeout. Progress and
// hints go to `log`. Call on the message thread.
MeasureResult measureRecording(const Recording& recording, const MeasureSettings& settings, std::ostream& log);

// Where a measurement's results go: the curve and, when asked for, the plot and the report.
struct MeasureTargets
{
    juce::File curve;
    std::optional<juce::File> plot;
    std::optional<juce::File> report;
};

// What `measure` does once it holds its recording, for every command that measures one: a
// probe recording is aligned by its marker, the recording is measured and the device judged;
// the curve, plot and report are added to `files` (already checked by the caller, which may
// have added outputs of its own) and all are committed; then the results are printed to
// `out`, progress and hints to `err`. `latencyGiven`: --latency-x or --latency-y was given.
void measureAndReport(const Recording& recording, const MeasureSettings& settings, bool latencyGiven,
                      const MeasureTargets& targets, OutputFiles& files, std::ostream& out, std::ostream& err);

// The "measure" subcommand: arguments after the word "measure".
int runMeasureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const measureHelp;
} // namespace varenne_cli
