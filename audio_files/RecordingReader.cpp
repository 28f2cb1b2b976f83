// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_files/RecordingReader.h"

#include "audio_files/AudioFileReader.h"
#include "audio_files/FileError.h"

#include <algorithm>
#include <cmath>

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
    if (!std::all_of(head.begin(), head.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    return analysis::recogniseProbe(head, sampleRate);
}
} // namespace

Recording readRecording(const juce::File& input, const juce::File* output, juce::int64 newestFrames,
                        std::ostream& warnings)
{
    AudioFileReader in(input);
    std::unique_ptr<AudioFileReader> out;
    if (output == nullptr && in.getNumChannels() != 2)
        fail(input.getFullPathName() + ": has " + describeChannels(in.getNumChannels()) +
             ", needs 2 (channel 0 = X, the device's input; channel 1 = Y, its output) or --output-wav");
    if (output != nullptr)
    {
        out = std::make_unique<AudioFileReader>(*output);
        if (out->getSampleRate() != in.getSampleRate())
            fail(input.getFullPathName() + " is at " + juce::String(in.getSampleRate()) + " Hz but " +
                 output->getFullPathName() + " is at " + juce::String(out->getSampleRate()) + " Hz");
    }
    auto& readerY = out != nullptr ? *out : in;
    const int channelY = out != nullptr ? 0 : 1;
    const auto lengthX = in.getLength();
    const auto lengthY = readerY.getLength();
    const auto readX = [&in](juce::int64 start, juce::int64 count) { return std::move(in.read(start, count)[0]); };
    const auto readY = [&readerY, channelY](juce::int64 start, juce::int64 count)
    { return std::move(readerY.read(start, count)[static_cast<size_t>(channelY)]); };

    Recording recording;
    recording.sampleRate = in.getSampleRate();
    recording.source = out != nullptr
                           ? input.getFileName() + " (X, channel 0) and " + output->getFileName() + " (Y, channel 0)"
                           : input.getFileName() + " (X = channel 0, Y = channel 1)";

    // A return of the probe is aligned by the probe's markers: X is read from its start for the
    // probe's length, Y from its start as far as a marker may have been delayed. Either may be
    // the longer.
    const auto rate = recording.sampleRate;
    const auto head = static_cast<juce::int64>(analysis::Probe::headFramesAt(rate));
    if (lengthX >= head)
        recording.probe = probeAtStart(in.read(0, head, AudioFileReader::NonFinite::keep)[0], rate);
    if (recording.probe)
    {
        const auto probeLength = static_cast<juce::int64>(recording.probe->length());
        const auto reach = static_cast<juce::int64>(recording.probe->returnReach());
        recording.x = readX(0, juce::jmin(lengthX, probeLength));
        recording.y = readY(0, juce::jmin(lengthY, reach));
        recording.totalFrames = juce::jmax(lengthX, lengthY);
        return recording;
    }

    // Otherwise the common length from the start, of which only the newest frames are read.
    recording.totalFrames = juce::jmin(lengthX, lengthY);
    if (lengthX != lengthY)
        warnings << "warning: " << input.getFileName() << " has " << lengthX << " samples and " << output->getFileName()
                 << " has " << lengthY << "; using the first " << recording.totalFrames << std::endl;
    const auto frames = juce::jmin(newestFrames, recording.totalFrames);
    recording.x = readX(recording.totalFrames - frames, frames);
    recording.y = readY(recording.totalFrames - frames, frames);
    return recording;
}
} // namespace audio_files
