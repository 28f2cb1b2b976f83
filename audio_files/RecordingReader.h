// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/Probe.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <vector>

namespace audio_files
{
// The two signals a measurement works on: X (the device's input) and Y (its output), the part
// of a recording that is measured and what the delay search needs around it.
struct Recording
{
    std::vector<double> x;
    std::vector<double> y;
    double sampleRate = 0.0;
    juce::int64 totalFrames = 0;          // the recording's length
    juce::int64 firstFrame = 0;           // the recording's frame at x[0] and y[0]
    size_t windowStart = 0;               // where in x the measured window starts
    size_t windowLength = 0;              // 0: the probe's recordings, measured at the end of x
    juce::String source;                  // describes where X and Y came from, for the report
    std::optional<analysis::Probe> probe; // the probe X begins with
    bool probeInY = false;                // Y holds the probe (more exactly than X): they look swapped
};

// Which part of a take (a recording that is not the probe) is measured.
struct TakeRequest
{
    // Counted from 0 here; every message counts them from 1, as users do.
    int channelX = 0; // of the input file
    int channelY = 1; // of the input file, or of the output file when there is one (default 0 there)
    bool channelYGiven = false;
    juce::int64 windowFrames = 0; // the capture's length
    enum class Placement
    {
        widest, // the window over which X covers the widest range: the loudest steady part
        newest, // the newest frames, as the plug-in's freeze takes them
        at      // from startFrame
    };
    Placement placement = Placement::widest;
    double startSeconds = 0.0;
    // Read around the window for the delay search: this long, and at least so many frames.
    double marginSeconds = 0.0;
    juce::int64 marginFrames = 0;
};

// One file holding X and Y on two of its channels, or X from input and Y from output. When X
// begins with the probe, X is read from its start for the probe's length and Y from its start
// as far as the marker search reaches. Otherwise files of different lengths are measured over
// their common length, from the start, with a warning on `warnings`, and only the window the
// request asks for, with its margins, is read (a scan for the widest window reads the whole
// take in chunks), so memory does not depend on the files' length. A missing channel,
// different sample rates or a silent channel fail.
Recording readRecording(const juce::File& input, const juce::File* output, const TakeRequest& request,
                        std::ostream& warnings);
} // namespace audio_files
