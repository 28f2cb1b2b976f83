// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoRecording.h"

#include "Arguments.h"
#include "CliError.h"
#include "OutputFiles.h"

#include <cmath>

namespace varenne_cli
{
// Synthesises a recording whose true transfer curve is known and writes it as a WAV file. The
// command parses its arguments, computes the whole signal in memory, passing each sine sample
// through the memoryless example curve, and then hands both channels to the output files. The
// success line is printed only after the commit.
const char* const demoRecordingHelp = R"(usage: varenne-probe demo-recording OUT.wav [--sample-rate HZ]

Writes an example recording to measure: a 110 Hz sine, first a slow level sweep from -40 dB to
0 dB (2 s), then 3 s at 0 dB, through an example soft clip with a little asymmetry,
y = 0.8 (tanh(2.5 (x + 0.1)) - tanh(0.25)). Stereo 32-bit float WAV: channel 0 = X (the
device's input), channel 1 = Y (its output). Default sample rate 48000 Hz.
)";

namespace
{
constexpr double frequency = 110.0;
constexpr double sweepSeconds = 2.0;
constexpr double holdSeconds = 3.0;
constexpr double sweepStartDb = -40.0;
} // namespace

double demoDevice(double x)
{
    // x = 1 gives about 0.598 and x = -1 about -0.978: the bias pushes the positive half into
    // saturation sooner.
    return 0.8 * (std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25));
}

Recording makeDemoRecording(double sampleRate)
{
    Recording recording;
    recording.sampleRate = sampleRate;
    recording.source = "demo recording";
    const auto sweep = static_cast<size_t>(std::lround(sweepSeconds * sampleRate));
    // At 48000 Hz this is 96000 + 144000 = 240000 samples.
    const auto total = sweep + static_cast<size_t>(std::lround(holdSeconds * sampleRate));
    recording.x.resize(total);
    recording.y.resize(total);
    for (size_t i = 0; i < total; ++i)
    {
        // The level is linear in dB, so halfway through the sweep it is -20 dB, a factor of 0.1.
        // It reaches 0 dB just where the hold begins, without a step.
        const double levelDb = i < sweep ? sweepStartDb * (1.0 - static_cast<double>(i) / sweep) : 0.0;
        // The phase comes from i instead of a running sum, so no rounding error builds up.
        const double x = std::pow(10.0, levelDb / 20.0) * std::sin(2.0 * M_PI * frequency * i / sampleRate);
        recording.x[i] = x;
        recording.y[i] = demoDevice(x);
    }
    return recording;
}

int runDemoRecordingCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false }, { "--sample-rate" } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << demoRecordingHelp;
        return 0;
    }
    if (arguments.positionals().size() != 1)
        failUsage("demo-recording needs exactly one OUT.wav");
    const double sampleRate = arguments.number("--sample-rate", 8000.0, 384000.0).value_or(48000.0);

    const auto target = fileFromArgument(arguments.positionals()[0]);
    const auto recording = makeDemoRecording(sampleRate);
    OutputFiles files;
    files.add(target, encodeFloatWav({ recording.x, recording.y }, sampleRate));
    files.commit();
    out << "wrote " << target.getFullPathName() << " (" << recording.x.size() << " samples at " << sampleRate
        << " Hz; X = channel 0, Y = channel 1)\n";
    return 0;
}
} // namespace varenne_cli
