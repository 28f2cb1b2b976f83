// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace audio_files
{
// The header of a 32-bit float WAV of `frames` frames: its frames follow, interleaved, through
// writeFloatFrames. Fails for sizes a WAV cannot hold.
void writeFloatWavHeader(juce::OutputStream& out, int numChannels, double sampleRate, juce::int64 frames);
void writeFloatFrames(juce::OutputStream& out, const juce::AudioBuffer<float>& frames, int count);

// The file image of a 32-bit float WAV holding the given channels (all of equal length).
juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate);
} // namespace audio_files
