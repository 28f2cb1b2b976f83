// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"
#include "Measure.h"
#include "ProbeMeasurement.h"
#include "analysis/DeviceVerdict.h"
#include "audio_files/OutputFiles.h"

#include <optional>
#include <ostream>
#include <vector>

namespace varenne_cli
{
// The options measure and plot --scatter share: how the take is read, aligned and measured.
struct MeasureOptions
{
    MeasureSettings settings;
    audio_files::TakeRequest take;
    bool latencyGiven = false;
    bool automaticMethod = true; // both methods estimate, the better one is written
};
extern const std::vector<OptionSpec> measurementOptionSpecs;
MeasureOptions measureOptionsFrom(const Arguments& arguments);

// A whole measurement of a recording, as measure makes it: read, aligned, measured (with the
// better method when it chooses) and judged: the printout, the report and the picture all speak
// from this one verdict.
struct Measurement
{
    audio_files::Recording recording;
    PreparedMeasurement prepared;
    MeasureResult result;
    analysis::DeviceVerdict verdict;
};
Measurement measureFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log);
// The same for a recording already in memory (a capture's).
Measurement measureTake(audio_files::Recording recording, const MeasureOptions& options, std::ostream& log);
// Only the method-independent part: read, aligned and the capture's pairs prepared, as
// measureFiles prepares them; no curve is fitted and nothing judged.
Measurement prepareFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log);

// Where a measurement's results go: the curve and, when asked for, the plot and the report.
struct MeasureTargets
{
    juce::File curve;
    std::optional<juce::File> plot;
    std::optional<juce::File> report;
};

// What `measure` does with a measurement, for every command that measures: the device is
// judged, the curve, plot and report are added to `files` (already checked by the caller,
// which may have added outputs of its own) and all are committed; then the results are
// printed to `out`, warnings and hints to `err`.
void measureAndReport(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                      audio_files::OutputFiles& files, std::ostream& out, std::ostream& err);

} // namespace varenne_cli
