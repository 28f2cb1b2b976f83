// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/FloatWav.h"

#include "audio_files/FileError.h"

#include <algorithm>
#include <cmath>

namespace audio_files
{
// Produces 32-bit float WAV data, either streamed or as one block in memory. For streaming,
// writeFloatWavHeader goes first with the final frame count, since the sizes stand ahead of the
// samples, and writeFloatFrames then appends the chunks with the same number of channels.
// encodeFloatWav does both for channels already in memory.
void writeFloatWavHeader(juce::OutputStream& out, int numChannels, double sampleRate, juce::int64 frames)
{
    // The header stores whole hertz: 44100.4 becomes 44100, and a rate that rounds to 0 is refused
    // below.
    const auto rate = static_cast<juce::uint32>(std::lround(sampleRate));
    const auto dataBytes = static_cast<juce::uint64>(std::max<juce::int64>(frames, 0)) *
                           static_cast<juce::uint64>(std::max(numChannels, 0)) * 4;
    // The RIFF sizes are 32 bits, with 46 bytes of header besides the data.
    if (numChannels < 1 || numChannels > 65535 || rate == 0 || dataBytes > 0xffffffffULL - 64)
        fail("cannot write a WAV of " + juce::String(numChannels) + " channels, " + juce::String(frames) +
             " frames at " + juce::String(sampleRate) + " Hz: beyond what a WAV file holds");

    // IEEE float with the complete fmt chunk (cbSize 0) and the fact chunk that non-PCM data
    // needs, as every reader expects them.
    const auto blockAlign = static_cast<juce::uint16>(numChannels * 4);
    out.write("RIFF", 4);
    // Counts what follows this field: WAVE, the fmt, fact and data headers with their contents,
    // then the samples. That is 50 bytes plus the data, so 384000 bytes of samples give 384050.
    out.writeInt(static_cast<int>(4 + (8 + 18) + (8 + 4) + 8 + dataBytes));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(18);
    out.writeShort(3); // WAVE_FORMAT_IEEE_FLOAT
    out.writeShort(static_cast<short>(numChannels));
    out.writeInt(static_cast<int>(rate));
    out.writeInt(static_cast<int>(rate * blockAlign));
    out.writeShort(static_cast<short>(blockAlign));
    out.writeShort(32);
    out.writeShort(0);
    out.write("fact", 4);
    out.writeInt(4);
    out.writeInt(static_cast<int>(frames));
    out.write("data", 4);
    out.writeInt(static_cast<int>(dataBytes));
}

void writeFloatFrames(juce::OutputStream& out, const juce::AudioBuffer<float>& frames, int count)
{
    // One sample of each channel per frame, as WAV interleaves them. count is separate from the
    // buffer's size because a last chunk may fill only part of it.
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < frames.getNumChannels(); ++c)
            if (!out.writeFloat(frames.getSample(c, i)))
                fail("cannot write the WAV data");
}

juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate)
{
    // The first channel sets the length, and the others are indexed up to it. With no channels the
    // header call fails.
    const size_t frames = channels.empty() ? 0 : channels.front().size();
    // The extra 64 bytes leave room for the 58-byte header, so the block need not grow.
    juce::MemoryOutputStream out(frames * channels.size() * 4 + 64);
    writeFloatWavHeader(out, static_cast<int>(channels.size()), sampleRate, static_cast<juce::int64>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            out.writeFloat(static_cast<float>(channel[i]));
    return out.getMemoryBlock();
}
} // namespace audio_files
