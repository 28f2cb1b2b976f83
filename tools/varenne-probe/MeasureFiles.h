// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"
#include "Measure.h"
#include "ProbeMeasurement.h"
#include "analysis/DeviceVerdict.h"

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
// better method when it chooses) and the findings the verdict judges.
struct Measurement
{
    audio_files::Recording recording;
    PreparedMeasurement prepared;
    MeasureResult result;
    analysis::MeasurementFindings findings;
};
Measurement measureFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log);

} // namespace varenne_cli
