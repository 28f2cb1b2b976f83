// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Measure.h"
#include "analysis/ProbeAlignment.h"
#include "audio_files/RecordingReader.h"

#include <ostream>

namespace varenne_cli
{
// The name the report gives a latency source.
const char* latencySourceName(analysis::LatencySource source);

// A recording made ready for measureRecording (see analysis::alignRecording): the aligned X and
// Y, and the settings that measure them. For a marker alignment latency X is the residual delay
// and latency Y is 0.
struct PreparedMeasurement
{
    analysis::ProbeAlignment alignment;
    audio_files::Recording recording;
    MeasureSettings settings;
};

// `latencyGiven`: --latency-x or --latency-y was on the command line. Warnings go to `warnings`,
// one line each. Fails when X is the probe, no latency option was given and the return holds
// no marker.
PreparedMeasurement prepareMeasurement(audio_files::Recording recording, const MeasureSettings& settings,
                                       bool latencyGiven, std::ostream& warnings);
} // namespace varenne_cli
