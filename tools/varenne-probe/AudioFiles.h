// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace varenne_cli
{
// The two signals a measurement works on: X (the device's input) and Y (its output), the
// newest part of a recording.
struct Recording
{
    std::vector<double> x;
    std::vector<double> y;
    double sampleRate = 0.0;
    juce::int64 totalFrames = 0; // the recording's length; x and y hold its newest frames
    juce::String source;         // describes where X and Y came from, for the report
};

// One stereo file (channel 0 = X, channel 1 = Y), or, when output is given, channel 0 of
// input as X and channel 0 of output as Y. Files of different lengths are measured over their
// common length, from the start, with a warning on `warnings`; a wrong channel count or
// different sample rates fail. Only the newest `newestFrames` frames of the recording are read,
// so time and memory do not depend on the files' length.
Recording readRecording(const juce::File& input, const juce::File* output, juce::int64 newestFrames,
                        std::ostream& warnings);

// The file image of a 32-bit float WAV holding the given channels (all of equal length).
juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate);

// Resolves a path typed on the command line against the current directory.
juce::File fileFromArgument(const juce::String& path);
} // namespace varenne_cli
