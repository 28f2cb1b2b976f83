// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/MeasureOptions.h"
#include "measurement/MeasureRecording.h"
#include "measurement/ProbeMeasurement.h"
#include "analysis/DeviceClone.h"
#include "analysis/DeviceVerdict.h"
#include "audio_files/RecordingReader.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// A whole measurement of a recording, as measure makes it: read, aligned, measured (with the
// better method when it chooses), cloned, validated on material the curve was not fitted on and
// judged: the printout, the report and the picture all speak from this one verdict and clone.
struct Measurement
{
    audio_files::Recording recording;
    PreparedMeasurement prepared;
    MeasureResult result;
    analysis::DeviceClone clone; // at the recording's rate, in its units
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
} // namespace varenne_cli
