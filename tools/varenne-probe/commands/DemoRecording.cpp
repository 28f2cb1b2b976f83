// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/DemoRecording.h"

#include "Arguments.h"
#include "CliError.h"
#include "analysis/Frequency.h"
#include "analysis/Probe.h"
#include "audio_files/FloatWav.h"
#include "audio_files/OutputFiles.h"

#include <cmath>

namespace varenne_cli
{
// Synthesises the return of an example device and writes it as a WAV file. The command reads the
// rate and target, then makeDemoRecording generates the probe and sends it sample by sample
// through a high-pass, the demoDevice curve and a second high-pass. The recording it returns holds
// both signals, but the command encodes only Y.
const char* const demoRecordingHelp = R"(usage: varenne-probe demo-recording OUT.wav [--rate HZ]

Writes what an example device returns when the probe signal of 'varenne-probe signal' is
played through it: a soft clip with a little asymmetry, y = 0.8 (tanh(2.5 (x + 0.1)) -
tanh(0.25)), between coupling capacitors as in real gear (first-order high-passes at 12 Hz
before the curve and 7 Hz after it), recorded 4321 samples early and 0.5 s past the probe's
end. Mono 32-bit float WAV; default sample rate 48000 Hz. It holds only the device's output
(Y): measure it against the probe at the same rate as X,
  varenne-probe signal -o PROBE.wav [--rate HZ]
  varenne-probe measure PROBE.wav --output-wav OUT.wav -o CURVE.tfunc
)";

namespace
{
constexpr double tailSeconds = 0.5;

// A first-order high-pass (bilinear, corner pre-warped): a coupling capacitor.
class CouplingCapacitor
{
public:
    // The corner has to lie below half the sample rate, where the tangent stays finite and
    // positive. For 12 Hz at 48000 Hz, k is about 0.000785, which gives a gain near 0.99922 and a
    // feedback near 0.99843.
    CouplingCapacitor(double cornerHz, double sampleRate)
    {
        const double k = std::tan(analysis::pi * cornerHz / sampleRate);
        gain = 1.0 / (1.0 + k);
        feedback = (1.0 - k) / (1.0 + k);
    }

    double process(double x)
    {
        // A constant input makes the difference term zero, so the output shrinks by the feedback
        // factor each sample and DC dies away. The result depends on the previous call, so samples
        // must arrive in order and each filter position needs its own instance.
        const double y = gain * (x - previousIn) + feedback * previousOut;
        previousIn = x;
        previousOut = y;
        return y;
    }

private:
    double gain = 1.0;
    double feedback = 0.0;
    double previousIn = 0.0;
    double previousOut = 0.0;
};
} // namespace

double demoDevice(double x)
{
    // Since 2.5 * 0.1 = 0.25, the subtraction gives exactly zero at x = 0. The bias makes the ends
    // unequal: about 0.598 at x = 1 and -0.978 at x = -1.
    return 0.8 * (std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25));
}

audio_files::Recording makeDemoRecording(double sampleRate)
{
    audio_files::Recording recording;
    recording.sampleRate = sampleRate;
    recording.source = "demo recording";
    recording.probe = analysis::Probe(sampleRate, analysis::newestProbeEdition);
    recording.x = recording.probe->generate();
    // At 48000 Hz the tail is 24000 samples, so Y is 28321 samples longer than X.
    const auto total =
        recording.x.size() + demoReturnDelay + static_cast<size_t>(std::lround(tailSeconds * sampleRate));
    recording.y.assign(total, 0.0);
    CouplingCapacitor input(demoInputCouplingHz, sampleRate);
    CouplingCapacitor output(demoOutputCouplingHz, sampleRate);
    // The first demoReturnDelay samples keep their zeros, and the bound is written as a sum to
    // avoid an unsigned subtraction. Once X has run out the chain is fed zeros, so the filters
    // ring out into the tail instead of stopping abruptly.
    for (size_t i = 0; i + demoReturnDelay < total; ++i)
        recording.y[i + demoReturnDelay] =
            output.process(demoDevice(input.process(i < recording.x.size() ? recording.x[i] : 0.0)));
    return recording;
}

int runDemoRecordingCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false }, { "--rate" } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << demoRecordingHelp;
        return 0;
    }
    if (arguments.positionals().size() != 1)
        failUsage("demo-recording needs exactly one OUT.wav, " + juce::String(arguments.positionals().size()) +
                  " given: varenne-probe demo-recording OUT.wav [--rate HZ]");
    const double sampleRate = arguments.number("--rate", 8000.0, 384000.0).value_or(48000.0);

    const auto target = fileFromArgument(arguments.positionals()[0]);
    const auto recording = makeDemoRecording(sampleRate);
    audio_files::OutputFiles files;
    files.add(target, audio_files::encodeFloatWav({ recording.y }, sampleRate));
    files.commit();
    out << "wrote " << target.getFullPathName() << " (the example device's return of the probe signal, "
        << recording.y.size() << " samples at " << sampleRate << " Hz, mono)\n";
    return 0;
}
} // namespace varenne_cli
