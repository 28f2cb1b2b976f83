// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace varenne_cli
{
// An audio file's samples in double precision, one vector per channel.
struct AudioData
{
    std::vector<std::vector<double>> channels;
    double sampleRate = 0.0;
    juce::int64 length = 0;
};

// Reads a WAV, AIFF or FLAC file (any rate and bit depth) completely. Fails with one line
// naming the file when it is missing, not an audio file, empty, or holds NaN or infinity.
AudioData readAudioFile(const juce::File& file);

// The two signals a measurement works on: X (the device's input) and Y (its output).
struct Recording
{
    std::vector<double> x;
    std::vector<double> y;
    double sampleRate = 0.0;
    juce::String source; // describes where X and Y came from, for the report
};

// One stereo file (channel 0 = X, channel 1 = Y), or, when output is given, channel 0 of
// input as X and channel 0 of output as Y. Different lengths are cut to the common length
// with a warning on `warnings`; a wrong channel count or different sample rates fail.
Recording readRecording(const juce::File& input, const juce::File* output, std::ostream& warnings);

// The file image of a 32-bit float WAV holding the given channels (all of equal length).
juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate);

// Resolves a path typed on the command line against the current directory.
juce::File fileFromArgument(const juce::String& path);
} // namespace varenne_cli
