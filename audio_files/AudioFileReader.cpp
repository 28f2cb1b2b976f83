// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/AudioFileReader.h"

#include "audio_files/AudioFileDecoders.h"
#include "audio_files/FileChecks.h"
#include "audio_files/FileError.h"

#include <cmath>

namespace audio_files
{
namespace
{
// Opens an audio file with the first of three decoders that accepts it and hands out ranges of its
// frames. readInChunks does the reading: it checks the range, has the decoder fill one reused
// float buffer, looks for non-finite samples and passes each chunk to the consumer. read builds on
// it, collecting chunks of this size into one double vector per channel. Problems surface as
// FileError, so after construction the decoder is not null.
constexpr int defaultChunkFrames = 1 << 16;
} // namespace

AudioFileReader::AudioFileReader(const juce::File& audioFile) : file(audioFile)
{
    // Comes before the decoders, which open the path and read from it.
    requireRegularFile(file);
    // A null result passes the file on to the next decoder. A decoder that throws ends the search,
    // so a recognised but damaged file is not tried as another format.
    decoder = openFlacDecoder(file);
    if (decoder == nullptr)
        decoder = openFloat64WavDecoder(file);
    if (decoder == nullptr)
        decoder = openPcmDecoder(file);
    if (decoder == nullptr)
        fail(file.getFullPathName() + ": cannot be read as a WAV, AIFF or FLAC file");
}

AudioFileReader::~AudioFileReader() = default;

double AudioFileReader::getSampleRate() const noexcept
{
    return decoder->sampleRate;
}

int AudioFileReader::getNumChannels() const noexcept
{
    return decoder->numChannels;
}

juce::int64 AudioFileReader::getLength() const noexcept
{
    return decoder->length;
}

void AudioFileReader::checkRange(juce::int64 start, juce::int64 count) const
{
    // Subtracting count keeps the test from overflowing for a huge start. With 100 frames, start
    // 90 and count 20 fail (90 > 80), while start 100 and count 0 pass as an empty range.
    if (start < 0 || count < 0 || start > getLength() - count)
        fail(file.getFullPathName() + ": frames " + juce::String(start) + " .. " + juce::String(start + count) +
             " lie outside its " + juce::String(getLength()) + " frames");
}

void AudioFileReader::readInChunks(juce::int64 start, juce::int64 count, int chunkFrames, const ChunkConsumer& consume,
                                   NonFinite nonFinite)
{
    checkRange(start, count);
    // The buffer is reused, so only its first n frames are valid in a short last chunk: 150000
    // frames in chunks of 65536 arrive as 65536, 65536 and 18928. chunkFrames must be positive,
    // since the loop advances by it.
    juce::AudioBuffer<float> chunk(getNumChannels(), static_cast<int>(juce::jmin<juce::int64>(chunkFrames, count)));
    for (juce::int64 done = 0; done < count; done += chunkFrames)
    {
        const int n = static_cast<int>(juce::jmin<juce::int64>(chunkFrames, count - done));
        if (const auto problem = decoder->readFrames(start + done, n, chunk); problem.isNotEmpty())
            fail(file.getFullPathName() + ": " + problem);
        // Runs before consume, so the consumer does not see the offending chunk, though it has
        // already had the earlier ones.
        for (int c = 0; c < getNumChannels() && nonFinite == NonFinite::fail; ++c)
        {
            const float* samples = chunk.getReadPointer(c);
            for (int i = 0; i < n; ++i)
                if (!std::isfinite(samples[i]))
                    fail(file.getFullPathName() + ": channel " + juce::String(c) + " holds a non-finite sample at " +
                         juce::String(start + done + i));
        }
        consume(chunk, n, start + done);
    }
}

std::vector<std::vector<double>> AudioFileReader::read(juce::int64 start, juce::int64 count, NonFinite nonFinite)
{
    // readInChunks checks again, but the reserve below needs a valid count first.
    checkRange(start, count);
    std::vector<std::vector<double>> channels(static_cast<size_t>(getNumChannels()));
    for (auto& channel : channels)
        channel.reserve(static_cast<size_t>(count));
    readInChunks(
        start, count, defaultChunkFrames,
        [&channels](const juce::AudioBuffer<float>& chunk, int frames, juce::int64)
        {
            for (size_t c = 0; c < channels.size(); ++c)
            {
                const float* samples = chunk.getReadPointer(static_cast<int>(c));
                channels[c].insert(channels[c].end(), samples, samples + frames);
            }
        },
        nonFinite);
    return channels;
}
} // namespace audio_files
