// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include "AudioFileReader.h"
#include "CliError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace varenne_cli
{
namespace
{
constexpr int readChunk = 1 << 16;

juce::String describeChannels(int count)
{
    return juce::String(count) + (count == 1 ? " channel" : " channels");
}
} // namespace

juce::File fileFromArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

Recording readRecording(const juce::File& input, const juce::File* output, juce::int64 newestFrames,
                        std::ostream& warnings)
{
    Recording recording;
    AudioFileReader in(input);
    recording.sampleRate = in.getSampleRate();

    if (output == nullptr)
    {
        const int count = in.getNumChannels();
        if (count != 2)
            fail(input.getFullPathName() + ": has " + describeChannels(count) +
                 ", needs 2 (channel 0 = X, the device's input; channel 1 = Y, its output) or --output-wav");
        recording.totalFrames = in.getLength();
        const auto frames = juce::jmin(newestFrames, recording.totalFrames);
        auto channels = in.read(recording.totalFrames - frames, frames);
        recording.x = std::move(channels[0]);
        recording.y = std::move(channels[1]);
        recording.source = input.getFileName() + " (X = channel 0, Y = channel 1)";
        return recording;
    }

    AudioFileReader out(*output);
    if (out.getSampleRate() != in.getSampleRate())
        fail(input.getFullPathName() + " is at " + juce::String(in.getSampleRate()) + " Hz but " +
             output->getFullPathName() + " is at " + juce::String(out.getSampleRate()) + " Hz");

    recording.totalFrames = juce::jmin(in.getLength(), out.getLength());
    if (in.getLength() != out.getLength())
        warnings << "warning: " << input.getFileName() << " has " << in.getLength() << " samples and "
                 << output->getFileName() << " has " << out.getLength() << "; using the first " << recording.totalFrames
                 << std::endl;
    const auto frames = juce::jmin(newestFrames, recording.totalFrames);
    recording.x = std::move(in.read(recording.totalFrames - frames, frames)[0]);
    recording.y = std::move(out.read(recording.totalFrames - frames, frames)[0]);
    recording.source = input.getFileName() + " (X, channel 0) and " + output->getFileName() + " (Y, channel 0)";
    return recording;
}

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
            fail("cannot create a WAV writer for " + describeChannels(numChannels) + " at " + juce::String(sampleRate) +
                 " Hz");
        stream.release(); // the writer owns the stream now

        juce::AudioBuffer<float> chunk(numChannels, readChunk);
        for (size_t start = 0; start < length; start += readChunk)
        {
            const int n = static_cast<int>(juce::jmin<size_t>(readChunk, length - start));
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
} // namespace varenne_cli
