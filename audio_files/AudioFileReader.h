// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace audio_files
{
// A WAV, AIFF or FLAC file opened for reading parts of it. Opening reads the header only and
// checks its claims against the file: a header that promises more frames than the file holds
// fails at once, before anything is read or allocated. Every failure is one line naming the
// file (FileError).
class AudioFileReader
{
public:
    // Fails when the file is missing, not a regular file, not WAV/AIFF/FLAC, holds no audio or
    // claims more frames than it holds.
    explicit AudioFileReader(const juce::File& file);
    ~AudioFileReader();

    const juce::File& getFile() const noexcept { return file; }
    double getSampleRate() const noexcept;
    int getNumChannels() const noexcept;
    juce::int64 getLength() const noexcept; // frames

    // Frames [start, start + count) of every channel in double precision. Fails when the range
    // lies outside the file, the data ends early or does not decode, or (unless told to keep
    // them) a sample is NaN or infinite.
    enum class NonFinite
    {
        fail,
        keep
    };
    std::vector<std::vector<double>> read(juce::int64 start, juce::int64 count, NonFinite nonFinite = NonFinite::fail);

    // The same range in chunks of at most `chunkFrames` frames, for callers that stream:
    // consume(chunk, frames, firstFrame) sees each chunk once, in order.
    using ChunkConsumer = std::function<void(const juce::AudioBuffer<float>&, int frames, juce::int64 firstFrame)>;
    void readInChunks(juce::int64 start, juce::int64 count, int chunkFrames, const ChunkConsumer& consume,
                      NonFinite nonFinite = NonFinite::fail);

    // How a file format reads frames; each returns an empty string or what went wrong.
    class Decoder
    {
    public:
        virtual ~Decoder() = default;
        virtual juce::String readFrames(juce::int64 start, int count, juce::AudioBuffer<float>& into) = 0;

        double sampleRate = 0.0;
        int numChannels = 0;
        juce::int64 length = 0;
    };

private:
    void checkRange(juce::int64 start, juce::int64 count) const;

    juce::File file;
    std::unique_ptr<Decoder> decoder;
};
} // namespace audio_files
