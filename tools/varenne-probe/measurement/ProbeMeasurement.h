// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/MeasureRecording.h"
#include "analysis/DelaySearch.h"
#include "analysis/ProbeAlignment.h"
#include "audio_files/RecordingReader.h"

#include <cstddef>
#include <ostream>

namespace varenne_cli
{
// The name the report gives a latency source.
const char* latencySourceName(analysis::LatencySource source);

// A recording made ready for measureRecording (see analysis::prepareRecording): the aligned X
// and Y, and the settings that measure them. For a marker alignment latency X is the residual delay
// and latency Y is 0.
struct PreparedMeasurement
{
    analysis::ProbeAlignment alignment;
    audio_files::Recording recording;
    MeasureSettings settings;
    bool delaySearched = false; // a take without latency options: its delay was searched
    analysis::FoundDelay found;
    std::ptrdiff_t windowMoved = 0; // samples the take's window moved to lie whole in the aligned recording
};

// How far either way the delay of a take is searched.
constexpr double maxFoundDelaySeconds = 2.0;
// The probe's two markers must give the same delay within this many samples.
constexpr double markersAgreeWithin = 1.0;

// `latencyGiven`: --latency-x or --latency-y was on the command line; latencies beyond the
// plug-in's range are taken out by moving Y. Without them the delay of a take is searched
// over its measured window and taken out the same way; a probe recording is always aligned by
// its markers. Warnings go to `warnings`, one line each. Fails when X is the probe and the
// return holds no marker or its markers disagree, and when Y holds the probe instead of X.
PreparedMeasurement prepareMeasurement(audio_files::Recording recording, const MeasureSettings& settings,
                                       bool latencyGiven, std::ostream& warnings);
} // namespace varenne_cli
