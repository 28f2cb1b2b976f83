// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace audio_files
{
// The file image of a 32-bit float WAV holding the given channels (all of equal length).
juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate);
} // namespace audio_files
