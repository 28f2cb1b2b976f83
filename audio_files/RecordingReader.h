// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/Probe.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <vector>

namespace audio_files
{
// The two signals a measurement works on: X (the device's input) and Y (its output), the
// newest part of a recording.
struct Recording
{
    std::vector<double> x;
    std::vector<double> y;
    double sampleRate = 0.0;
    juce::int64 totalFrames = 0;          // the recording's length; x and y hold its newest frames
    juce::String source;                  // describes where X and Y came from, for the report
    std::optional<analysis::Probe> probe; // the probe X begins with
};

// One stereo file (channel 0 = X, channel 1 = Y), or, when output is given, channel 0 of
// input as X and channel 0 of output as Y. When X begins with the probe, X is read from its
// start for the probe's length and Y from its start as far as the marker search reaches.
// Otherwise files of different lengths are measured over their common length, from the start,
// with a warning on `warnings`, and only the newest `newestFrames` frames are read, so time and
// memory do not depend on the files' length. A wrong channel count or different sample rates fail.
Recording readRecording(const juce::File& input, const juce::File* output, juce::int64 newestFrames,
                        std::ostream& warnings);
} // namespace audio_files
