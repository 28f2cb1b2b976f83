// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AudioFiles.h"
#include "MarkerDelay.h"
#include "Measure.h"

#include <ostream>

namespace varenne_cli
{
// Where the latencies of a measurement came from.
enum class LatencySource
{
    Marker,      // the probe's marker in the return
    Correlation, // --auto-latency
    Options      // --latency-x / --latency-y or their defaults
};

const char* latencySourceName(LatencySource source);

// A recording made ready for measureRecording: for a probe recording without latency options,
// Y is moved by the whole samples of the marker's delay and both are cut to the samples both
// hold (ending with the probe's full-level tone); the remaining fraction goes to Latency X.
struct PreparedMeasurement
{
    Recording recording;
    MeasureSettings settings;
    LatencySource source = LatencySource::Options;
    bool isProbe = false;       // X starts with the probe
    MarkerDelay marker;         // searched whenever X is the probe
    std::ptrdiff_t shift = 0;   // whole samples taken out of Y's delay by moving it
    size_t probeOffset = 0;     // probe sample at index 0 of `recording`
    double residualDelay = 0.0; // samples Y still lags X in `recording` (exact, before the parameters' rounding)
};

// `latencyGiven`: --latency-x or --latency-y was on the command line. X and Y may differ in
// length only when X is the probe; otherwise they are cut to the common length with a warning.
// Fails when X is the probe, no latency option was given and the return holds no marker.
PreparedMeasurement prepareMeasurement(Recording recording, const MeasureSettings& settings, bool latencyGiven,
                                       std::ostream& warnings);
} // namespace varenne_cli
