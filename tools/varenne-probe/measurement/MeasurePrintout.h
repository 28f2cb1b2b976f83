// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/MeasureOptions.h"
#include "measurement/MeasureTake.h"
#include "audio_files/OutputFiles.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>

namespace varenne_cli
{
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
// Its two halves, for a caller that writes several measurements at once: the files added, and
// the results printed once they are written.
void addMeasurementFiles(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                         audio_files::OutputFiles& files);
void printMeasurement(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                      std::ostream& out, std::ostream& err);
} // namespace varenne_cli
