// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/RecordingReader.h"

#include "analysis/TakeWindow.h"
#include "audio_files/AudioFileReader.h"
#include "audio_files/FileError.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace audio_files
{
namespace
{
juce::String describeChannels(int count)
{
    return juce::String(count) + (count == 1 ? " channel" : " channels");
}

// Only a look: garbage at the start of a long recording that is not measured is no error.
std::optional<analysis::Probe> probeAtStart(const std::vector<double>& head, double sampleRate)
{
    // One NaN or infinity anywhere in the head is enough to report no probe, and the caller then
    // goes on as with an ordinary take.
    if (!std::all_of(head.begin(), head.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    return analysis::recogniseProbe(head, sampleRate);
}

// Frames a block of the scan for the widest window spans.
constexpr int takeBlockFrames = 4096;

// The range X covers in each block of the take, read in chunks.
std::vector<analysis::BlockRange> scanRanges(AudioFileReader& reader, int channel, juce::int64 frames)
{
    // One entry per chunk, in order, so entry i stands for the frames from i * 4096. The last
    // chunk may be shorter and still gets an entry: 18000 frames give 5.
    std::vector<analysis::BlockRange> blocks;
    reader.readInChunks(
        0, frames, takeBlockFrames,
        [&blocks, channel](const juce::AudioBuffer<float>& chunk, int count, juce::int64)
        {
            analysis::BlockRange block;
            const float* samples = chunk.getReadPointer(channel);
            for (int i = 0; i < count; ++i)
            {
                const double v = samples[i];
                // Once false, this stays false for the block. A NaN leaves low and high as they
                // were, since its comparisons in std::min and std::max are false, so this flag
                // alone records it.
                block.finite = block.finite && std::isfinite(v);
                block.low = std::min(block.low, v);
                block.high = std::max(block.high, v);
            }
            blocks.push_back(block);
        },
        AudioFileReader::NonFinite::keep);
    return blocks;
}

// Takes the channel counted from 0 and shows it counted from 1: channel 1 with role Y reads
// "channel 2 (Y)".
juce::String channelName(const juce::File& file, int channel, const char* role)
{
    return file.getFileName() + " channel " + juce::String(channel + 1) + " (" + role + ")";
}

// Compares with exact zero, so the faintest noise counts as signal and so does a NaN. An empty
// vector counts as silent.
bool silent(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double s) { return s == 0.0; });
}
} // namespace

// Settles rates and channels before reading samples, so a wrong request fails early. Then it takes
// one of two paths: an X that begins with the probe is read from its start and returned at once,
// and anything else is read as a window with margins, placed by the request.
Recording readRecording(const juce::File& input, const juce::File* output, const TakeRequest& request,
                        std::ostream& warnings)
{
    AudioFileReader in(input);
    std::unique_ptr<AudioFileReader> out;
    if (output == nullptr && in.getNumChannels() < 2)
        fail(input.getFullPathName() + ": has " + describeChannels(in.getNumChannels()) +
             ", needs 2 (channel 1 = X, the device's input; channel 2 = Y, its output) or --output-wav");
    if (output != nullptr)
    {
        out = std::make_unique<AudioFileReader>(*output);
        if (out->getSampleRate() != in.getSampleRate())
            fail(input.getFullPathName() + " is at " + juce::String(in.getSampleRate()) + " Hz but " +
                 output->getFullPathName() + " is at " + juce::String(out->getSampleRate()) +
                 " Hz: record both at one rate (a probe for the return's rate: varenne-probe signal --rate " +
                 juce::String(out->getSampleRate()) + ")");
    }
    // Without an output file Y shares X's reader, so the code below handles both cases alike and
    // differs only in the channel it picks.
    auto& readerY = out != nullptr ? *out : in;
    const juce::File& fileY = out != nullptr ? *output : input;
    const int channelX = request.channelX;
    // A channel that was not given falls back to the first one of a separate output file, or to
    // the second one of a shared file; request.channelY is then ignored.
    const int channelY = request.channelYGiven ? request.channelY : (out != nullptr ? 0 : 1);
    for (const auto& [reader, file, channel] :
         { std::tuple<AudioFileReader&, const juce::File&, int> { in, input, channelX },
           std::tuple<AudioFileReader&, const juce::File&, int> { readerY, fileY, channelY } })
        if (channel < 0 || channel >= reader.getNumChannels())
            fail(file.getFullPathName() + ": has " + describeChannels(reader.getNumChannels()) + ", no channel " +
                 juce::String(channel + 1) + " (channels count from 1)");
    // The same number is fine across two files; within one file it would measure a signal against
    // itself.
    if (out == nullptr && channelX == channelY)
        fail("X and Y are both channel " + juce::String(channelX + 1) + " of " + input.getFullPathName());

    const auto lengthX = in.getLength();
    const auto lengthY = readerY.getLength();
    // The reader returns a vector per channel, of which one is moved out and the others dropped.
    // These two helpers leave the handling of non-finite samples at the reader's default; reads
    // that must tolerate damage pass keep instead.
    const auto readX = [&in, channelX](juce::int64 start, juce::int64 count)
    { return std::move(in.read(start, count)[static_cast<size_t>(channelX)]); };
    const auto readY = [&readerY, channelY](juce::int64 start, juce::int64 count)
    { return std::move(readerY.read(start, count)[static_cast<size_t>(channelY)]); };

    Recording recording;
    recording.sampleRate = in.getSampleRate();
    recording.source = out != nullptr ? input.getFileName() + " (X, channel " + juce::String(channelX + 1) + ") and " +
                                            output->getFileName() + " (Y, channel " + juce::String(channelY + 1) + ")"
                                      : input.getFileName() + " (X = channel " + juce::String(channelX + 1) +
                                            ", Y = channel " + juce::String(channelY + 1) + ")";

    // A return of the probe is aligned by the probe's markers: X is read from its start for the
    // probe's length, Y from its start as far as a marker may have been delayed. Either may be
    // the longer.
    const auto rate = recording.sampleRate;
    const auto head = static_cast<juce::int64>(analysis::Probe::headFramesAt(rate));
    std::vector<double> headX;
    // An X shorter than the head cannot be tested for the probe and is treated as an ordinary
    // take.
    if (lengthX >= head)
    {
        headX = in.read(0, head, AudioFileReader::NonFinite::keep)[static_cast<size_t>(channelX)];
        recording.probe = probeAtStart(headX, rate);
    }
    const auto headOfY = [&readerY, channelY, head]
    { return std::move(readerY.read(0, head, AudioFileReader::NonFinite::keep)[static_cast<size_t>(channelY)]); };
    // This path ignores the request's window, placement and margins. It leaves windowLength at 0,
    // which marks the recording as the probe's, and firstFrame at 0. On equal correlations X keeps
    // its role as the probe.
    if (recording.probe)
    {
        // A device without delay returns the probe nearly as it was: when Y begins with it too,
        // the one that holds it more exactly is the probe, and a Y that does was swapped with X.
        if (lengthY >= head)
            if (const auto headY = headOfY(); probeAtStart(headY, rate))
                recording.probeInY = recording.probe->startCorrelation(headY) > recording.probe->startCorrelation(headX);
        // X and Y are cut to different lengths here, so they need not be equally long, unlike in a
        // take. totalFrames is the longer file's length, not the number of frames read.
        const auto probeLength = static_cast<juce::int64>(recording.probe->length());
        const auto reach = static_cast<juce::int64>(recording.probe->returnReach());
        recording.x = readX(0, juce::jmin(lengthX, probeLength));
        recording.y = readY(0, juce::jmin(lengthY, reach));
        recording.totalFrames = juce::jmax(lengthX, lengthY);
        return recording;
    }
    // The probe was found in Y alone. This only sets the flag; the pair is still measured as a
    // take.
    if (lengthY >= head)
        recording.probeInY = probeAtStart(headOfY(), rate).has_value();

    // Otherwise the common length from the start, of which the window and its margins are read.
    recording.totalFrames = juce::jmin(lengthX, lengthY);
    // Lengths can differ only with a separate output file, since otherwise both come from the same
    // reader, so output is not null here.
    if (lengthX != lengthY)
        warnings << "warning: " << input.getFileName() << " has " << lengthX << " samples and " << output->getFileName()
                 << " has " << lengthY << "; using the first " << recording.totalFrames << std::endl;
    const auto total = recording.totalFrames;
    // A recording shorter than the capture is measured whole. The start set next is that of the
    // newest window, which also stands when the widest search finds none.
    const auto window = juce::jmin(request.windowFrames, total);
    juce::int64 start = total - window;
    if (request.placement == TakeRequest::Placement::at)
    {
        // At 48000 Hz, 9 s is frame 432000. With 480000 frames and a window of 65536 it would end
        // at 497536, so the request fails and reports 48000 samples left.
        const auto startFrame = static_cast<juce::int64>(std::llround(request.startSeconds * rate));
        if (startFrame < 0 || startFrame + window > total)
            fail("--start " + juce::String(request.startSeconds, 3) + " s leaves " +
                 juce::String(juce::jmax<juce::int64>(0, total - startFrame)) + " samples, the capture needs " +
                 juce::String(window) + " (the recording has " + juce::String(total) + ")");
        start = startFrame;
    }
    else if (request.placement == TakeRequest::Placement::widest && window > 0)
    {
        const auto blocks = scanRanges(in, channelX, total);
        // Rounded up so that the blocks cover the whole window: 10000 frames need 3 blocks, which
        // span 12288.
        const auto windowBlocks = static_cast<size_t>((window + takeBlockFrames - 1) / takeBlockFrames);
        // The last block may be partial, so a window starting on a block can run past the end.
        // With 18000 frames and a window of 10000, block 2 starts at 8192 and the start is pulled
        // back to 8000.
        if (const auto first = analysis::widestWindow(blocks, windowBlocks))
            start = juce::jmin(total - window, static_cast<juce::int64>(*first) * takeBlockFrames);
        else if (std::all_of(blocks.begin(), blocks.end(),
                             [](const auto& b) { return b.finite && b.low == 0.0 && b.high == 0.0; }))
            fail(channelName(input, channelX, "X") + " is silent");
    }

    // The larger of the two margins applies on both sides. Near the ends of the recording it is
    // cut short, possibly to nothing: a start of 1000 with a margin of 4096 gives first 0 and
    // windowStart 1000.
    const auto margin =
        juce::jmax(request.marginFrames, static_cast<juce::int64>(std::llround(request.marginSeconds * rate)));
    const auto first = juce::jmax<juce::int64>(0, start - margin);
    const auto end = juce::jmin(total, start + window + margin);
    recording.firstFrame = first;
    recording.windowStart = static_cast<size_t>(start - first);
    recording.windowLength = static_cast<size_t>(window);
    // The window must hold numbers; damage in the margins around it only costs the delay
    // search those samples.
    recording.x = readX(start, window);
    recording.y = readY(start, window);
    // X has them too: a delay that cuts the window's start moves it later, into them.
    auto marginBeforeX =
        in.read(first, start - first, AudioFileReader::NonFinite::keep)[static_cast<size_t>(channelX)];
    // The count is zero when the window ends with the recording.
    auto marginAfterX =
        in.read(start + window, end - start - window, AudioFileReader::NonFinite::keep)[static_cast<size_t>(channelX)];
    auto marginBeforeY =
        readerY.read(first, start - first, AudioFileReader::NonFinite::keep)[static_cast<size_t>(channelY)];
    auto marginAfterY = readerY.read(start + window, end - start - window,
                                     AudioFileReader::NonFinite::keep)[static_cast<size_t>(channelY)];
    // Zeroing keeps the margins' length, so every later sample stays at its frame; dropping bad
    // samples would shift X against Y.
    for (auto* margin : { &marginBeforeX, &marginAfterX, &marginBeforeY, &marginAfterY })
        for (double& sample : *margin)
            if (!std::isfinite(sample))
                sample = 0.0;
    // Joined as margin, window, margin, so x[0] and y[0] are both frame first and the window
    // begins at windowStart. Both signals must get the same margins to stay paired index by index.
    recording.x.insert(recording.x.begin(), marginBeforeX.begin(), marginBeforeX.end());
    recording.x.insert(recording.x.end(), marginAfterX.begin(), marginAfterX.end());
    recording.y.insert(recording.y.begin(), marginBeforeY.begin(), marginBeforeY.end());
    recording.y.insert(recording.y.end(), marginAfterY.begin(), marginAfterY.end());
    // Tests all of y, margins included, after their non-finite samples became zeros.
    if (silent(recording.y))
        fail(channelName(fileY, channelY, "Y") + " is silent" +
             (request.placement == TakeRequest::Placement::widest ? juce::String()
                                                                  : juce::String(" in the measured part")));
    return recording;
}
} // namespace audio_files
