// SPDX-License-Identifier: GPL-3.0-or-later
// 64-bit float WAV (what numpy and other analysis tools write by default), which JUCE's WAV
// reader does not read: the RIFF chunks are walked here, every size checked against the file.
#include "audio_files/AudioFileDecoders.h"
#include "audio_files/FileError.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>

namespace audio_files
{
namespace
{
// Finds 64-bit float samples in a WAV file by walking its chunks and reads them as float.
// openFloat64WavDecoder collects the format from the fmt chunk and decides at the data chunk, so
// fmt has to come first. It then hands the open stream and the offset of the first sample to
// Float64WavDecoder, which seeks afresh for each read. Files of another kind give null so that the
// caller can try another decoder. This limit on channels also bounds the size of one frame.
constexpr int maxChannels = 256;

class Float64WavDecoder final : public AudioFileReader::Decoder
{
public:
    // The opener fills in sampleRate, numChannels and length afterwards; readFrames needs
    // numChannels to find a frame.
    Float64WavDecoder(std::unique_ptr<juce::FileInputStream> in, juce::int64 dataOffset)
        : stream(std::move(in)), dataStart(dataOffset)
    {
    }

    juce::String readFrames(juce::int64 start, int count, juce::AudioBuffer<float>& into) override
    {
        // Eight bytes per sample: in stereo a frame takes 16 bytes, so frame 1000 lies 16000 bytes
        // after dataStart.
        const auto frameBytes = static_cast<size_t>(numChannels) * 8;
        if (!stream->setPosition(dataStart + start * static_cast<juce::int64>(frameBytes)))
            return "cannot seek to frame " + juce::String(start);
        // The byte count must fit an int for the read below. A chunk of 65536 frames with 256
        // channels takes 134217728 bytes, well within it.
        scratch.resize(frameBytes * static_cast<size_t>(count));
        if (stream->read(scratch.data(), static_cast<int>(scratch.size())) != static_cast<int>(scratch.size()))
            return "is cut short: frames " + juce::String(start) + " and on cannot be read";
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < numChannels; ++c)
            {
                // Copied by memcpy because the char buffer holds raw bytes, not double objects.
                // Samples are interleaved: in stereo, frame 3 of channel 1 is at byte (3 * 2 + 1)
                // * 8 = 56.
                double v = 0.0;
                std::memcpy(&v,
                            scratch.data() +
                                (static_cast<size_t>(i) * static_cast<size_t>(numChannels) + static_cast<size_t>(c)) *
                                    8,
                            8);
                // WAV data is little-endian, so the bytes are swapped only on a big-endian
                // machine.
                v = juce::ByteOrder::swapIfBigEndian(v);
                into.setSample(c, i, static_cast<float>(v));
            }
        return {};
    }

private:
    std::unique_ptr<juce::FileInputStream> stream;
    juce::int64 dataStart = 0;
    std::vector<char> scratch;
};

juce::uint32 littleEndian32(const char* p)
{
    return juce::ByteOrder::littleEndianInt(p);
}

juce::uint16 littleEndian16(const char* p)
{
    return juce::ByteOrder::littleEndianShort(p);
}
} // namespace

std::unique_ptr<AudioFileReader::Decoder> openFloat64WavDecoder(const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (stream->failedToOpen())
        return nullptr;
    const auto fileSize = stream->getTotalLength();
    char riff[12];
    if (stream->read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return nullptr;

    // Set by the fmt chunk and read at the data chunk. The starting values make a data chunk that
    // comes first return null.
    bool floatFormat = false;
    int channels = 0;
    double rate = 0.0;
    int bits = 0;
    // The first chunk follows the 12 bytes of RIFF, size and WAVE.
    juce::int64 position = 12;
    while (position + 8 <= fileSize)
    {
        char header[8];
        if (!stream->setPosition(position) || stream->read(header, 8) != 8)
            return nullptr;
        // Held in 64 bits, so a size of 2 GiB or more stays positive and the sums below cannot
        // overflow.
        const juce::int64 size = littleEndian32(header + 4);
        const juce::int64 body = position + 8;
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            // Only the first 40 bytes are needed, enough to reach the sub-format at byte 24; a
            // longer chunk is cut to that and a shorter one leaves zeros.
            char fmt[40] = {};
            if (size < 16 || body + size > fileSize ||
                stream->read(fmt, static_cast<int>(juce::jmin<juce::int64>(size, 40))) < 16)
                return nullptr;
            const auto tag = littleEndian16(fmt);
            channels = littleEndian16(fmt + 2);
            rate = littleEndian32(fmt + 4);
            bits = littleEndian16(fmt + 14);
            // IEEE float, or the extensible form whose sub-format is IEEE float (tag 3).
            floatFormat = tag == 3 || (tag == 0xfffe && size >= 40 && littleEndian16(fmt + 24) == 3);
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            // Null rather than a failure, because a WAV with other samples is left to the next
            // decoder.
            if (!floatFormat || bits != 64)
                return nullptr;
            if (channels < 1 || channels > maxChannels || !(rate > 0.0))
                fail(file.getFullPathName() + ": has a 64-bit float header with " + juce::String(channels) +
                     " channels at " + juce::String(rate) + " Hz, which cannot be read");
            // Both divisions drop an incomplete last frame. In stereo, a data size of 1600 claims
            // 100 frames; if only 1590 bytes follow, 99 are held and the file is refused.
            const auto frameBytes = static_cast<juce::int64>(channels) * 8;
            const auto held = (fileSize - body) / frameBytes;
            const auto claimed = size / frameBytes;
            if (claimed > held)
                fail(file.getFullPathName() + ": is cut short: its header claims " + juce::String(claimed) +
                     " frames, but the file holds " + juce::String(held));
            // The stream is moved away here, so the walk must end with the return below.
            auto decoder = std::make_unique<Float64WavDecoder>(std::move(stream), body);
            decoder->sampleRate = rate;
            decoder->numChannels = channels;
            decoder->length = claimed;
            return decoder;
        }
        // Chunks start at even offsets: after a body of 5 bytes the next header is 6 bytes on, the
        // padding byte not being part of size.
        position = body + size + (size & 1);
    }
    return nullptr;
}
} // namespace audio_files
