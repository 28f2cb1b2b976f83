// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioFiles.h"

#include "CliError.h"
#include "ProbeSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace varenne_cli
{
namespace
{
// Moves audio between files and vectors of doubles, one vector per channel, in chunks of this many
// frames. readAudioFile checks and decodes a whole file; readRecording uses it once or twice to
// obtain X and Y; encodeFloatWav goes the other way and builds a WAV image in memory without
// touching the disk. Failures are thrown as CliError, so no caller receives partly filled data.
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

AudioData readAudioFile(const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (!file.existsAsFile())
        fail(name + ": no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        fail(name + ": cannot be read as a WAV, AIFF or FLAC file");
    if (reader->numChannels <= 0 || reader->lengthInSamples <= 0)
        fail(name + ": holds no audio");
    // Written as a negated comparison so that a NaN rate is refused as well.
    if (!(reader->sampleRate > 0.0))
        fail(name + ": has no valid sample rate");

    AudioData data;
    data.sampleRate = reader->sampleRate;
    data.length = reader->lengthInSamples;
    const int numChannels = static_cast<int>(reader->numChannels);
    // The whole file is held at 8 bytes per sample: one minute of stereo at 48 kHz takes about 46
    // MB.
    data.channels.assign(static_cast<size_t>(numChannels), std::vector<double>(static_cast<size_t>(data.length)));

    juce::AudioBuffer<float> chunk(numChannels, readChunk);
    for (juce::int64 start = 0; start < data.length; start += readChunk)
    {
        // The last chunk is shorter: 150000 frames are read as 65536, 65536 and 18928. Samples
        // past n in the buffer are leftovers and must not be copied.
        const int n = static_cast<int>(juce::jmin<juce::int64>(readChunk, data.length - start));
        if (!reader->read(&chunk, 0, n, start, true, true))
            fail(name + ": read error at sample " + juce::String(start));
        for (int c = 0; c < numChannels; ++c)
        {
            const float* source = chunk.getReadPointer(c);
            auto& target = data.channels[static_cast<size_t>(c)];
            for (int i = 0; i < n; ++i)
            {
                const double v = static_cast<double>(source[i]);
                // Non-finite samples are stopped here because later steps would not notice them:
                // the peak search in applyCurve, for one, passes over a NaN. The channel and the
                // position in the message both count from 0.
                if (!std::isfinite(v))
                    fail(name + ": channel " + juce::String(c) + " holds a non-finite sample at " +
                         juce::String(start + i));
                target[static_cast<size_t>(start + i)] = v;
            }
        }
    }
    return data;
}

Recording readRecording(const juce::File& input, const juce::File* output, std::ostream& warnings)
{
    Recording recording;
    auto in = readAudioFile(input);
    recording.sampleRate = in.sampleRate;

    // Without a second file, X and Y must be the two channels of one file. The count has to be
    // exactly 2, since a mono or multichannel file does not tell which signals are meant.
    if (output == nullptr)
    {
        const int count = static_cast<int>(in.channels.size());
        if (count != 2)
            fail(input.getFullPathName() + ": has " + describeChannels(count) +
                 ", needs 2 (channel 0 = X, the device's input; channel 1 = Y, its output) or --output-wav");
        recording.x = std::move(in.channels[0]);
        recording.y = std::move(in.channels[1]);
        recording.source = input.getFileName() + " (X = channel 0, Y = channel 1)";
        return recording;
    }

    auto out = readAudioFile(*output);
    // No resampling takes place, so sample i of X and of Y belong to the same moment only at equal
    // rates. The second file may have any number of channels; only channel 0 is used.
    if (out.sampleRate != in.sampleRate)
        fail(input.getFullPathName() + " is at " + juce::String(in.sampleRate) + " Hz but " +
             output->getFullPathName() + " is at " + juce::String(out.sampleRate) + " Hz");

    recording.x = std::move(in.channels[0]);
    recording.y = std::move(out.channels[0]);
    // A return of the probe may be longer or shorter: measure aligns it by the probe's marker.
    if (recording.x.size() != recording.y.size() && !startsWithProbeMarker(recording.x, recording.sampleRate))
    {
        // Cuts the tail of the longer signal: 48000 and 47500 samples both become 47500. A
        // recording whose X starts with the probe marker skips this step, so x and y can leave
        // this function with different lengths.
        const auto common = juce::jmin(recording.x.size(), recording.y.size());
        warnings << "warning: " << input.getFileName() << " has " << recording.x.size() << " samples and "
                 << output->getFileName() << " has " << recording.y.size() << "; using the first " << common
                 << std::endl;
        recording.x.resize(common);
        recording.y.resize(common);
    }
    recording.source = input.getFileName() + " (X, channel 0) and " + output->getFileName() + " (Y, channel 0)";
    return recording;
}

juce::MemoryBlock encodeFloatWav(const std::vector<std::vector<double>>& channels, double sampleRate)
{
    juce::MemoryBlock block;
    const int numChannels = static_cast<int>(channels.size());
    // The first channel sets the length for all. The copy loop indexes the others up to it without
    // a check, so none may be shorter.
    const size_t length = channels.empty() ? 0 : channels.front().size();
    {
        // This inner scope is needed: destroying the writer completes the WAV header and destroys
        // the stream, which trims the block to the bytes written. Returning the block from inside
        // it could give an unfinished file.
        auto stream = std::make_unique<juce::MemoryOutputStream>(block, false);
        juce::WavAudioFormat wav;
        // With 32 bits JUCE's WAV writer stores floating-point samples, so values beyond -1 .. +1
        // are kept instead of clipped.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned int>(numChannels), 32, {}, 0));
        // The unique_ptr still owns the stream at this point, so it is freed when fail throws;
        // ownership passes on only after this check.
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
