// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/FloatWav.h"

#include "audio_files/FileError.h"

#include <cmath>

namespace audio_files
{
juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate)
{
    const auto numChannels = static_cast<juce::uint32>(channels.size());
    const size_t frames = channels.empty() ? 0 : channels.front().size();
    const auto rate = static_cast<juce::uint32>(std::lround(sampleRate));
    const juce::uint64 dataBytes = static_cast<juce::uint64>(frames) * numChannels * 4;
    // The RIFF sizes are 32 bits: 18 + 4 + 12 + 8 bytes of header besides the data.
    if (numChannels == 0 || numChannels > 65535 || rate == 0 || dataBytes > 0xffffffffULL - 64)
        fail("cannot encode a WAV of " + juce::String(static_cast<int>(numChannels)) + " channels, " +
             juce::String(static_cast<juce::int64>(frames)) + " frames at " + juce::String(sampleRate) + " Hz");

    // IEEE float with the complete fmt chunk (cbSize 0) and the fact chunk that non-PCM data
    // needs, as every reader expects them.
    juce::MemoryOutputStream out(static_cast<size_t>(dataBytes) + 64);
    const auto blockAlign = static_cast<juce::uint16>(numChannels * 4);
    out.write("RIFF", 4);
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
    for (size_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            out.writeFloat(static_cast<float>(channel[i]));
    return out.getMemoryBlock();
}
} // namespace audio_files
