// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/Apply.h"

#include "Arguments.h"
#include "CliError.h"
#include "CurveFile.h"
#include "analysis/CurveTable.h"
#include "audio_files/AudioFileReader.h"
#include "audio_files/FloatWav.h"
#include "audio_files/OutputFiles.h"
#include "measurement/CloneReport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <vector>

namespace varenne_cli
{
// Plays an audio file through a measured curve and writes the result as a 32-bit float WAV.
// runApplyCommand checks the arguments and the curve first, then takes one of two paths. With a
// report, playClone holds the whole input in memory and runs each channel through the device's
// filters and the curve at the input's own level. Without one, the input is read twice in chunks,
// once for its peak and once to shape it. Either way the samples reach the target through
// OutputFiles, and success is printed after the commit.
const char* const applyHelp = R"(usage: varenne-probe apply CURVE.tfunc IN -o OUT.wav [--report R.json]

Plays IN through the measured curve, so the clone can be auditioned. IN is scaled as the
measurement scaled its X: divided by its peak (over all channels), so that its loudest sample
reaches the end of the curve's input range -1 .. +1. Each sample then takes the curve's value
(linear interpolation between the 16384 table entries). The curve's output is written as it is
(its peak of 1 is full scale) to a 32-bit float WAV with IN's sample rate and channels. A curve
holding NaN, infinity or values beyond what a 32-bit float can hold is refused.

--report R.json   play IN as the measured device would: R.json is the report measure or
                  capture wrote with the curve. IN is taken as it stands, in dBFS (not scaled
                  to its own peak): divided by X's peak over the measured window, it goes
                  through the filter found before the curve, the curve, the filter found
                  after it, and is scaled to Y's level, so OUT is in the device's own units.
                  Each channel is played separately. IN must have the report's sample rate;
                  a report that cannot be read or whose filters hold a number that is not
                  finite is refused, and nothing is written.
)";

namespace
{
// Used both as the size of a read and as the size of the buffer that takes the shaped samples, so
// the two must change together. A file of 100000 frames is read as 65536 and then 34464.
constexpr int chunkFrames = 1 << 16;

// Every output sample lies between two table entries, so bounded entries bound the output.
void requireCurveFitsFloatWav(const CurveFile& curve, const juce::File& file)
{
    // std::max(largest, NaN) returns largest, so a NaN entry passes this loop unseen. It has to be
    // refused beforehand, which is why the caller runs requireFiniteCurve first.
    double largest = 0.0;
    for (double v : curve.table)
        largest = std::max(largest, std::abs(v));
    if (largest > static_cast<double>(std::numeric_limits<float>::max()))
        fail(file.getFullPathName() + ": the curve reaches " + juce::String(largest) +
             ", beyond what a 32-bit float WAV can hold; it cannot be applied");
}

// Interpolating between two entries at the float limit can round a hair beyond it.
float toFloat(double v)
{
    // The clamp comes before the cast because converting a double outside the range of float is
    // undefined in C++.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -largest, largest));
}

double peakOf(audio_files::AudioFileReader& reader)
{
    double peak = 0.0;
    reader.readInChunks(0, reader.getLength(), chunkFrames,
                        [&peak](const juce::AudioBuffer<float>& chunk, int frames, juce::int64)
                        {
                            // Only the first `frames` samples of a chunk count, as the last chunk
                            // can be shorter than the buffer. One peak serves all channels, so
                            // dividing by it keeps their balance.
                            for (int c = 0; c < chunk.getNumChannels(); ++c)
                                peak = std::max(peak, static_cast<double>(chunk.getMagnitude(c, 0, frames)));
                        });
    return peak;
}

// IN through the measured device, channel by channel; each channel is held whole, as its
// filters run over all of it.
void playClone(juce::OutputStream& stream, audio_files::AudioFileReader& reader, const analysis::DeviceClone& clone)
{
    // AudioBuffer counts its samples in int, so the length is tested before the cast below could
    // cut it short.
    if (reader.getLength() > std::numeric_limits<int>::max())
        fail(reader.getFile().getFullPathName() + ": too long to be played as the device in one piece");
    const auto channels = reader.read(0, reader.getLength());
    juce::AudioBuffer<float> played(reader.getNumChannels(), static_cast<int>(reader.getLength()));
    for (int c = 0; c < reader.getNumChannels(); ++c)
    {
        // play has to return as many samples as it is given: a longer result would run past the
        // end of `played`, and a shorter one would leave the rest of the channel unset, since a
        // new AudioBuffer is not cleared.
        const auto out = clone.play(channels[static_cast<size_t>(c)]);
        float* samples = played.getWritePointer(c);
        for (size_t i = 0; i < out.size(); ++i)
            samples[i] = toFloat(out[i]);
    }
    // The header goes out only once every channel has been played, so a failure while playing
    // leaves the stream untouched.
    audio_files::writeFloatWavHeader(stream, reader.getNumChannels(), reader.getSampleRate(), reader.getLength());
    audio_files::writeFloatFrames(stream, played, played.getNumSamples());
}

juce::String rateText(double rate)
{
    // A whole rate prints without decimals, as 44100 Hz, and any other with two, as 44100.50 Hz.
    return juce::String(rate, rate == std::floor(rate) ? 0 : 2) + " Hz";
}
} // namespace

int runApplyCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false }, { "-o" }, { "--report" } });
    // Help is answered before the arguments are counted, so it works without a curve, an input or
    // a target.
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << applyHelp;
        return 0;
    }
    if (arguments.positionals().size() != 2)
        failUsage("apply needs CURVE.tfunc and IN, " + juce::String(arguments.positionals().size()) +
                  " given: varenne-probe apply CURVE.tfunc IN -o OUT.wav");
    if (!arguments.has("-o"))
        failUsage("apply needs -o OUT.wav");

    const auto curveFile = fileFromArgument(arguments.positionals()[0]);
    const auto input = fileFromArgument(arguments.positionals()[1]);
    const auto target = fileFromArgument(*arguments.value("-o"));
    const auto report = arguments.value("--report");
    // The report, when given, must stay the last entry: the code below reads it back as
    // inputs.back().
    std::vector<juce::File> inputs { curveFile, input };
    if (report)
        inputs.push_back(fileFromArgument(*report));
    audio_files::OutputFiles files(inputs);
    // The target is checked before the curve and the input are read, so a target that is refused
    // costs no work.
    files.check(target);

    const auto curve = readCurveFile(curveFile);
    requireFiniteCurve(curve, curveFile);
    requireCurveFitsFloatWav(curve, curveFile);

    audio_files::AudioFileReader reader(input);
    if (report)
    {
        auto clone = readCloneReport(inputs.back());
        // The rates must match exactly, as the filters in the report hold for the rate they were
        // found at and nothing here resamples.
        if (reader.getSampleRate() != clone.sampleRate)
            fail(input.getFullPathName() + " is at " + rateText(reader.getSampleRate()) + ", but " +
                 inputs.back().getFullPathName() + " describes the device at " + rateText(clone.sampleRate) +
                 ": its filters play only at that rate; resample IN to it");
        // The curve that is played comes from CURVE.tfunc, and it has to be in place before the
        // writer below uses the clone.
        clone.curve = curve.table;
        // The writer captures reader and clone by reference, so both must live until commit has
        // returned.
        files.add(target, [&](juce::OutputStream& stream) { playClone(stream, reader, clone); });
        files.commit();
        out << "wrote " << target.getFullPathName() << " (" << reader.getLength() << " samples, "
            << reader.getNumChannels() << (reader.getNumChannels() == 1 ? " channel" : " channels")
            << ", played as the measured device)\n";
        return 0;
    }
    // Written as a negated comparison so that zero and NaN are both refused; the peak is the
    // divisor for every sample below.
    const double peak = peakOf(reader);
    if (!(peak > 0.0))
        fail("the input is silent: it has no peak to scale to the curve's range");

    files.add(target,
              [&](juce::OutputStream& stream)
              {
                  audio_files::writeFloatWavHeader(stream, reader.getNumChannels(), reader.getSampleRate(),
                                                   reader.getLength());
                  // One buffer is reused for all chunks, which keeps memory the same for a short
                  // and a long input.
                  juce::AudioBuffer<float> shaped(reader.getNumChannels(), chunkFrames);
                  reader.readInChunks(0, reader.getLength(), chunkFrames,
                                      [&](const juce::AudioBuffer<float>& chunk, int frames, juce::int64)
                                      {
                                          for (int c = 0; c < chunk.getNumChannels(); ++c)
                                          {
                                              const float* in = chunk.getReadPointer(c);
                                              float* shapedSamples = shaped.getWritePointer(c);
                                              // Dividing by the common peak puts the loudest
                                              // sample at -1 or +1: with a peak of 0.5, a sample
                                              // of 0.25 is looked up at 0.5 on the curve.
                                              for (int i = 0; i < frames; ++i)
                                                  shapedSamples[i] = toFloat(analysis::evaluateCurve(
                                                      curve.table, static_cast<double>(in[i]) / peak));
                                          }
                                          // Writes `frames` frames and not the whole buffer, whose
                                          // end still holds samples of the previous chunk when the
                                          // last one is short.
                                          audio_files::writeFloatFrames(stream, shaped, frames);
                                      });
              });
    files.commit();
    out << "wrote " << target.getFullPathName() << " (" << reader.getLength() << " samples, " << reader.getNumChannels()
        << (reader.getNumChannels() == 1 ? " channel" : " channels") << ")\n";
    return 0;
}
} // namespace varenne_cli
