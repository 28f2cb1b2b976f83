// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/AudioFileDecoders.h"

#include "audio_files/FileError.h"

#include <FLAC/stream_decoder.h>

namespace audio_files
{
namespace
{
// Decodes FLAC through libFLAC's callback interface, reading the bytes from a JUCE stream.
// openFlacDecoder looks at the first bytes, then open reads the stream information and, if that
// gives no length, decodes the stream once to count it. Each readFrames call sets up a target
// range, seeks, and steps libFLAC block by block while writeCallback copies the samples that fall
// inside the range. Callbacks report trouble through decodeError, which the calling method tests
// after each libFLAC call that decodes.
bool startsLikeFlac(const juce::File& file)
{
    juce::FileInputStream stream(file);
    char magic[4] = {};
    if (stream.failedToOpen() || stream.read(magic, 4) != 4)
        return false;
    // A FLAC stream, possibly behind an ID3v2 tag, which libFLAC skips.
    return std::memcmp(magic, "fLaC", 4) == 0 || std::memcmp(magic, "ID3", 3) == 0;
}

// libFLAC holds a pointer to this object as its client data, so the object must stay at one
// address while the decoder lives; openFlacDecoder keeps it on the heap. One read's state lives in
// the target fields, so reads on one decoder must not overlap.
class FlacFileDecoder : public AudioFileReader::Decoder
{
public:
    FlacFileDecoder() : decoder(FLAC__stream_decoder_new()) {}
    ~FlacFileDecoder() override
    {
        // This body runs before the members are destroyed, so the libFLAC decoder is gone while
        // the input its callbacks use still exists.
        if (decoder != nullptr)
            FLAC__stream_decoder_delete(decoder);
    }

    // Reads the stream information; returns what is wrong, or an empty string.
    juce::String open(const juce::File& file)
    {
        if (decoder == nullptr)
            return "cannot be decoded (out of memory)";
        // Set before libFLAC gets its callbacks, because those that read, seek or report a
        // position go through it.
        input = std::make_unique<juce::FileInputStream>(file);
        if (input->failedToOpen())
            return "cannot be opened (" + input->getStatus().getErrorMessage() + ")";
        // The stream interface, not the file one: a JUCE that bundles its own libFLAC leaves
        // the file functions out, and the two copies must never be mixed.
        if (FLAC__stream_decoder_init_stream(decoder, readCallback, seekCallback, tellCallback, lengthCallback,
                                             eofCallback, writeCallback, metadataCallback, errorCallback,
                                             this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return "cannot be opened as FLAC";
        // libFLAC can return true here although errorCallback was called or no stream information
        // arrived, so both flags are tested as well.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder) || !hasStreamInfo || decodeError)
            return "is damaged: its FLAC stream information cannot be read";
        if (numChannels <= 0 || !(sampleRate > 0.0))
            return "holds no audio";
        // FLAC uses a total of 0 for an unknown length, so 0 does not yet mean an empty file;
        // countFrames decides that.
        if (length == 0)
            return countFrames();
        return {};
    }

    juce::String readFrames(juce::int64 start, int count, juce::AudioBuffer<float>& into) override
    {
        // These fields tell writeCallback where the samples belong, so they must be set before the
        // seek, which already delivers a block. decodeError is cleared so that an earlier failed
        // read does not fail this one.
        target = &into;
        targetStart = start;
        targetCount = count;
        nextFrame = start;
        filled = 0;
        decodeError = false;
        // The flush takes libFLAC out of its error state, which a failed seek leaves behind and
        // which would block later decoding. start + filled is the first frame not delivered.
        const auto damaged = [&]
        {
            FLAC__stream_decoder_flush(decoder);
            return "is damaged or cut short: its stream information claims " + juce::String(length) +
                   " frames, but frames " + juce::String(start + filled) + " and on cannot be decoded";
        };

        // The seek delivers the block that starts at `start` through the write callback.
        if (!FLAC__stream_decoder_seek_absolute(decoder, static_cast<FLAC__uint64>(start)) || decodeError)
            return damaged();
        // The seek alone may have filled a short range, in which case no further block is decoded.
        while (filled < count)
        {
            if (!FLAC__stream_decoder_process_single(decoder) || decodeError ||
                FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            {
                // Counted again because the call that met the end or an error may also have
                // delivered the last frames wanted; those are enough for this read.
                if (filled < count)
                    return damaged();
            }
        }
        target = nullptr;
        return {};
    }

private:
    // A stream that does not state its length is decoded once to count its frames.
    juce::String countFrames()
    {
        // Makes writeCallback add up block sizes in length instead of copying samples, as there is
        // no target buffer yet.
        counting = true;
        const bool ok = FLAC__stream_decoder_process_until_end_of_stream(decoder);
        counting = false;
        if (!ok || decodeError)
            return "is damaged: its FLAC frames do not decode";
        if (length == 0)
            return "holds no audio";
        return FLAC__stream_decoder_reset(decoder) ? juce::String() : juce::String("cannot be decoded");
    }

    static FLAC__StreamDecoderReadStatus readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                      void* client)
    {
        auto& in = *static_cast<FlacFileDecoder*>(client)->input;
        // Capped at 1 MiB so that the size fits the int that JUCE's read takes. libFLAC accepts
        // fewer bytes than it asked for and calls again.
        const auto wanted = static_cast<int>(juce::jmin<size_t>(*bytes, 1 << 20));
        const int got = in.read(buffer, wanted);
        *bytes = static_cast<size_t>(juce::jmax(0, got));
        if (got < 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        // Zero bytes must be reported as the end of the stream; with CONTINUE libFLAC would keep
        // asking.
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& in = *static_cast<FlacFileDecoder*>(client)->input;
        // The offset is compared while still unsigned, so a value too large for int64 is refused
        // before the cast could turn it negative.
        return offset <= static_cast<FLAC__uint64>(in.getTotalLength()) &&
                       in.setPosition(static_cast<juce::int64>(offset))
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = static_cast<FLAC__uint64>(static_cast<FlacFileDecoder*>(client)->input->getPosition());
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* client)
    {
        *bytes = static_cast<FLAC__uint64>(static_cast<FlacFileDecoder*>(client)->input->getTotalLength());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* client)
    {
        return static_cast<FlacFileDecoder*>(client)->input->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[], void* client)
    {
        auto& self = *static_cast<FlacFileDecoder*>(client);
        const int blockSize = static_cast<int>(frame->header.blocksize);
        if (self.counting)
        {
            self.length += blockSize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        // A block whose channel count differs from the stream information would make the copy
        // below index past the channels of buffer or target. The bit depth is limited because the
        // scale shifts by one less than it. Aborting makes libFLAC's current call return false.
        if (self.target == nullptr || static_cast<int>(frame->header.channels) != self.numChannels ||
            frame->header.bits_per_sample == 0 || frame->header.bits_per_sample > 32)
        {
            self.decodeError = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Full scale is two to the power of bits - 1: at 16 bits the divisor is 32768, so -32768
        // becomes -1.0 and 16384 becomes 0.5.
        const double scale = 1.0 / static_cast<double>(1ull << (frame->header.bits_per_sample - 1));
        // The position is counted here rather than taken from the frame header. It starts at the
        // seek target because libFLAC trims the first block after a seek: with blocks of 4096, a
        // seek to 5000 delivers 3192 frames, 5000 to 8191.
        const juce::int64 first = self.nextFrame;
        self.nextFrame += blockSize;
        // Clips the block to the part of the range still missing. For start 1000 and count 5000, a
        // first block of 3096 frames sets filled to 3096. The next one begins at 4096 and would
        // run to 8192, but stops at 6000, so its samples land at 3096 to 4999 and filled becomes
        // 5000.
        const auto from = juce::jmax<juce::int64>(first, self.targetStart + self.filled);
        const auto to = juce::jmin<juce::int64>(first + blockSize, self.targetStart + self.targetCount);
        for (auto frameIndex = from; frameIndex < to; ++frameIndex)
        {
            const auto source = static_cast<size_t>(frameIndex - first);
            const auto destination = static_cast<int>(frameIndex - self.targetStart);
            for (int c = 0; c < self.numChannels; ++c)
                self.target->setSample(c, destination, static_cast<float>(buffer[c][source] * scale));
        }
        // A block wholly outside the range must leave filled alone, since to could then lie before
        // the frames already copied.
        if (to > from)
            self.filled = static_cast<int>(to - self.targetStart);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& self = *static_cast<FlacFileDecoder*>(client);
        // Other metadata blocks, such as tags or pictures, carry nothing needed for reading.
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto& info = metadata->data.stream_info;
        self.hasStreamInfo = true;
        self.sampleRate = static_cast<double>(info.sample_rate);
        self.numChannels = static_cast<int>(info.channels);
        // 36 bits at most: always fits.
        self.length = static_cast<juce::int64>(info.total_samples);
    }

    static void errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        // libFLAC may carry on after an error by finding the next frame, so the flag is what turns
        // a skipped frame into a failure.
        static_cast<FlacFileDecoder*>(client)->decodeError = true;
    }

    FLAC__StreamDecoder* decoder = nullptr;
    std::unique_ptr<juce::FileInputStream> input;
    bool hasStreamInfo = false;
    bool counting = false;
    bool decodeError = false;
    juce::AudioBuffer<float>* target = nullptr;
    juce::int64 targetStart = 0;
    int targetCount = 0;
    juce::int64 nextFrame = 0;
    int filled = 0;
};
} // namespace

std::unique_ptr<AudioFileReader::Decoder> openFlacDecoder(const juce::File& file)
{
    if (!startsLikeFlac(file))
        return nullptr;
    auto decoder = std::make_unique<FlacFileDecoder>();
    // The decoder is released by its unique_ptr when fail throws.
    if (const auto problem = decoder->open(file); problem.isNotEmpty())
        fail(file.getFullPathName() + ": " + problem);
    return decoder;
}
} // namespace audio_files
