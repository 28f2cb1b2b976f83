// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/FloatWav.h"

#include "audio_files/FileError.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace audio_files
{
namespace
{
constexpr int chunkFrames = 1 << 16;
} // namespace

juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate)
{
    juce::MemoryBlock block;
    const int numChannels = static_cast<int>(channels.size());
    const size_t length = channels.empty() ? 0 : channels.front().size();
    {
        auto stream = std::make_unique<juce::MemoryOutputStream>(block, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels), 32, {}, 0));
        if (writer == nullptr)
            fail("cannot create a WAV writer for " + juce::String(numChannels) +
                 (numChannels == 1 ? " channel" : " channels") + " at " + juce::String(sampleRate) + " Hz");
        stream.release(); // the writer owns the stream now

        juce::AudioBuffer<float> chunk(numChannels, chunkFrames);
        for (size_t start = 0; start < length; start += chunkFrames)
        {
            const int n = static_cast<int>(juce::jmin<size_t>(chunkFrames, length - start));
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    chunk.setSample(
                        c, i, static_cast<float>(channels[static_cast<size_t>(c)][start + static_cast<size_t>(i)]));
            if (!writer->writeFromAudioSampleBuffer(chunk, 0, n))
                fail("cannot encode the WAV data");
        }
    }
    return block;
}
} // namespace audio_files
