// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/DelaySearch.h"
#include "analysis/ProbeAlignment.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace analysis
{
// What a recording is and how it is to be aligned, before its capture is prepared.
struct RecordingRequest
{
    std::optional<Probe> probe; // the probe X begins with: aligned by its markers, whatever else is asked
    LatencyRequest latency = LatencyRequest::Unset;
    double latencyX = 0.0; // given latencies (LatencyRequest::Given)
    double latencyY = 0.0;
    // A take's measured window in x (its capture length); a length of 0 for the probe's returns.
    std::size_t windowStart = 0;
    std::size_t windowLength = 0;
    std::size_t maxDelay = 0; // how far either way a take's delay is searched
};

// A recording aligned: a take's delay found over its window (or given beyond the latencies'
// range) and taken out by moving Y, a probe's return by its markers; a take cut to end with its
// window, as a freeze takes the newest samples.
struct PreparedRecording
{
    ProbeAlignment alignment;
    bool delaySearched = false; // a take without latencies given: its delay was searched
    FoundDelay found;
    bool looksSwapped = false;      // the delay found has Y lead X, which no device's output can
    bool delayTakenOut = false;     // Y was moved by the delay; the fraction left is alignment.residualDelay
    std::ptrdiff_t windowMoved = 0; // samples the take's window moved to lie whole in the aligned recording
};

// Where the delay cut into the take's window at one end, the window moves to the nearest place
// the aligned recording holds whole, so any take as long as its window measures. A take shorter
// than its window is left whole, to be refused by its length.
PreparedRecording prepareRecording(std::vector<double> x, std::vector<double> y, RecordingRequest request);
} // namespace analysis
