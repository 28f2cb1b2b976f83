// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/AudioFileDecoders.h"

#include "audio_files/FileError.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace audio_files
{
namespace
{
// Far more than any recording has. JUCE's readers never finish reading a frame wider than their
// scratch buffer (5760 bytes), and buffers are sized by the channel count.
constexpr unsigned int mostChannels = 256;

// Passes reads through to the file and remembers what JUCE's readers do not report: a read
// that came back short (they fill the rest with silence) and where the first read of a
// request began (how the data's offset and frame size are found).
class WatchedFileStream : public juce::InputStream
{
public:
    explicit WatchedFileStream(std::unique_ptr<juce::FileInputStream> fileStream) : source(std::move(fileStream)) {}

    void startWatching()
    {
        watching = true;
        cameBackShort = false;
        firstReadPosition = -1;
    }

    bool readCameBackShort() const noexcept { return cameBackShort; }
    juce::int64 getFirstReadPosition() const noexcept { return firstReadPosition; }

    int read(void* destBuffer, int maxBytesToRead) override
    {
        const auto position = source->getPosition();
        const int got = source->read(destBuffer, maxBytesToRead);
        if (watching)
        {
            if (firstReadPosition < 0)
                firstReadPosition = position;
            cameBackShort = cameBackShort || got < maxBytesToRead;
        }
        return got;
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 newPosition) override { return source->setPosition(newPosition); }

private:
    std::unique_ptr<juce::FileInputStream> source;
    bool watching = false;
    bool cameBackShort = false;
    juce::int64 firstReadPosition = -1;
};

// JUCE's readers allocate a chunk's claimed size for some metadata chunks before reading them.
// Returns what is wrong when a chunk other than the audio data, before or after it, claims more
// bytes than the file has left (the audio data's own claim is checked against its frames later,
// with a clearer message); an empty string otherwise, also for files that are neither RIFF nor
// AIFF.
juce::String checkChunkSizes(juce::FileInputStream& stream)
{
    char id[4] = {};
    if (!stream.setPosition(0) || stream.read(id, 4) != 4)
        return {};
    const bool riff =
        std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "RF64", 4) == 0 || std::memcmp(id, "BW64", 4) == 0;
    const bool aiff = std::memcmp(id, "FORM", 4) == 0;
    if (!riff && !aiff)
        return {};

    const auto fileSize = stream.getTotalLength();
    juce::int64 position = 12;
    while (position + 8 <= fileSize)
    {
        stream.setPosition(position);
        if (stream.read(id, 4) != 4)
            break;
        const auto size = static_cast<juce::int64>(riff ? static_cast<juce::uint32>(stream.readInt())
                                                        : static_cast<juce::uint32>(stream.readIntBigEndian()));
        const bool audioData = std::memcmp(id, riff ? "data" : "SSND", 4) == 0;
        const auto remaining = fileSize - position - 8;
        // The readers go on past the audio data to later chunks, unless it runs off the end.
        if (audioData && size > remaining)
            break;
        if (size > remaining)
            return "is damaged: its '" +
                   juce::String::fromUTF8(id, 4).retainCharacters(
                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ") +
                   "' chunk claims " + juce::String(size) + " bytes, but only " + juce::String(remaining) + " follow";
        position += 8 + size + (size & 1);
    }
    return {};
}

class PcmFileDecoder : public AudioFileReader::Decoder
{
public:
    PcmFileDecoder(std::unique_ptr<juce::AudioFormatReader> formatReader, WatchedFileStream& watchedStream,
                   juce::int64 fileBytes)
        : reader(std::move(formatReader)), stream(watchedStream), fileSize(fileBytes)
    {
        sampleRate = reader->sampleRate;
        numChannels = static_cast<int>(reader->numChannels);
        length = reader->lengthInSamples;
    }

    // Where the audio data starts and how many bytes a frame takes, as the reader itself
    // addresses them: the byte offsets at which it reads frames 0 and 1.
    juce::String measureLayout()
    {
        juce::AudioBuffer<float> scratch(numChannels, 1);
        const auto offsetOf = [&](juce::int64 frame)
        {
            stream.startWatching();
            reader->read(&scratch, 0, 1, frame, true, true);
            return stream.getFirstReadPosition();
        };
        dataStart = offsetOf(0);
        bytesPerFrame = length > 1 ? offsetOf(1) - dataStart : 0;
        if (dataStart < 0 || (length > 1 && bytesPerFrame <= 0))
            return "is damaged: its audio data cannot be located";
        return {};
    }

    juce::int64 framesInFile() const
    {
        if (bytesPerFrame <= 0)
            return fileSize > dataStart ? length : 0;
        return juce::jmax<juce::int64>(0, (fileSize - dataStart) / bytesPerFrame);
    }

    juce::String readFrames(juce::int64 start, int count, juce::AudioBuffer<float>& into) override
    {
        stream.startWatching();
        const bool ok = reader->read(&into, 0, count, start, true, true);
        if (!ok || stream.readCameBackShort())
            return "ends early: its header claims " + juce::String(length) +
                   " frames, but reading stopped before frame " + juce::String(start + count) + " (the file holds " +
                   juce::String(framesInFile()) + ")";
        return {};
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedFileStream& stream;
    juce::int64 fileSize = 0;
    juce::int64 dataStart = 0;
    juce::int64 bytesPerFrame = 0;
};
} // namespace

std::unique_ptr<AudioFileReader::Decoder> openPcmDecoder(const juce::File& file)
{
    const auto name = file.getFullPathName();
    auto fileStream = std::make_unique<juce::FileInputStream>(file);
    if (fileStream->failedToOpen())
        fail(name + ": cannot be opened (" + fileStream->getStatus().getErrorMessage() + ")");
    const auto fileSize = fileStream->getTotalLength();
    if (const auto problem = checkChunkSizes(*fileStream); problem.isNotEmpty())
        fail(name + ": " + problem);
    fileStream->setPosition(0);

    auto watched = std::make_unique<WatchedFileStream>(std::move(fileStream));
    auto& stream = *watched;
    juce::AudioFormatManager formats;
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(std::move(watched)));
    if (reader == nullptr)
        return nullptr;

    if (reader->numChannels <= 0 || reader->lengthInSamples <= 0)
        fail(name + ": holds no audio");
    // The readers convert these sizes only; any other would leave them reading no bytes at all.
    if (const auto bits = reader->bitsPerSample; bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        fail(name + ": has samples of " + juce::String(bits) + " bits; 8, 16, 24, 32 or 64 can be read");
    if (reader->numChannels > mostChannels)
        fail(name + ": has " + juce::String(reader->numChannels) + " channels; at most " + juce::String(mostChannels) +
             " can be read");
    if (!(reader->sampleRate > 0.0) || !std::isfinite(reader->sampleRate))
        fail(name + ": has no valid sample rate");

    auto decoder = std::make_unique<PcmFileDecoder>(std::move(reader), stream, fileSize);
    if (const auto problem = decoder->measureLayout(); problem.isNotEmpty())
        fail(name + ": " + problem);
    if (decoder->framesInFile() < decoder->length)
        fail(name + ": is cut short: its header claims " + juce::String(decoder->length) +
             " frames, but the file holds " + juce::String(decoder->framesInFile()));
    return decoder;
}
} // namespace audio_files
