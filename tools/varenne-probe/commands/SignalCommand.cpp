// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/SignalCommand.h"

#include "Arguments.h"
#include "CliError.h"
#include "ProbeLevel.h"
#include "analysis/Probe.h"
#include "audio_files/FloatWav.h"
#include "audio_files/OutputFiles.h"

namespace varenne_cli
{
// Generates the probe signal at a chosen rate and level and writes it as a one-channel float WAV.
// Options are checked first, then the target file, and only then is the probe generated, encoded,
// added to OutputFiles and committed. The closing message reports the same rate and level values
// that went into the signal.
const char* const signalHelp = R"(usage: varenne-probe signal -o PROBE.wav [--rate HZ] [--level DBFS]

Writes the probe signal for measuring a hardware device: play PROBE.wav through the device,
record what comes back (RETURN.wav), then

  varenne-probe measure PROBE.wav --output-wav RETURN.wav -o CURVE.tfunc --report REPORT.json

finds the delay of the return from the probe's markers (up to 10 s either way, to a fraction
of a sample), the filters before and after the curve over the whole band from its band
section, measures the curve between them from the probe's final tone, judges the clone on
the held-out noise and says whether the device behaves as a static curve.

The probe (mono 32-bit float WAV, peak -1 dBFS, 10.5 s at 48 kHz; --level scales all of it):
  0.25 s silence, marker A (0.2 s of band-limited noise at -7 dBFS peak), 0.1 s silence,
  a 110 Hz tone at -18, -12 and -6 dB (1 s each), 0.1 s silence,
  the band section: one period (about 0.17 s) of every frequency from 5 Hz to 0.45 of the
  rate, falling 3 dB an octave, at 0, -6 and -14 dB under -4 dBFS, three periods each,
  0.1 s silence, the held-out noise: pink noise from 20 Hz to 20 kHz, 0.8 s at full level and
  0.8 s 12 dB under it, 0.1 s silence, marker B, 0.1 s silence,
  the 110 Hz tone at -1 dBFS for 131072 samples + 0.5 s, up to the end of the file.
Record the whole return; it may start early or late and be longer or shorter than the probe.

  -o PROBE.wav    the file to write
  --rate HZ       sample rate, 8000 .. 384000 (default 48000): the rate of your session
  --level DBFS    the peak of the probe's tone, -60 .. 0 (default -1); the whole probe is
                  scaled, and measure reads the level back from the probe as played
)";

// Returns 0 for help and for a written file; wrong usage leaves through failUsage. The error
// stream is part of the common command signature and stays unused here.
int runSignalCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false }, { "-o" }, { "--rate" }, { "--level" } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << signalHelp;
        return 0;
    }
    // A stray word is refused, so a file name given without -o is reported instead of being
    // dropped.
    if (!arguments.positionals().isEmpty())
        failUsage("signal takes no positional arguments: varenne-probe signal -o PROBE.wav [--rate HZ] [--level DBFS]");
    if (!arguments.has("-o"))
        failUsage("signal needs -o PROBE.wav");
    // The range is passed along with the option name, and the default applies only when the option
    // is absent: no --rate gives 48000.
    const double sampleRate = arguments.number("--rate", 8000.0, 384000.0).value_or(48000.0);
    const double level = probeLevelOption(arguments);

    const auto target = fileFromArgument(*arguments.value("-o"));
    audio_files::OutputFiles files;
    // The target is checked before the probe is generated, so an unusable one is reported before
    // that work is done.
    files.check(target);
    // Uses the newest probe edition, so a change of newestProbeEdition changes what this command
    // writes.
    const auto probe = analysis::Probe(sampleRate, analysis::newestProbeEdition).generate(level);
    // The inner braces make a list of channels with one entry, which is what makes the file mono.
    files.add(target, audio_files::encodeFloatWav({ probe }, sampleRate));
    files.commit();
    // Printed after the commit, so it reports a file that has been written. A whole rate is shown
    // without decimals, any other with two, as in 44100.50.
    out << "wrote " << target.getFullPathName() << " (probe signal, " << probe.size() << " samples at "
        << juce::String(sampleRate, sampleRate == std::floor(sampleRate) ? 0 : 2) << " Hz, mono, tone peak "
        << levelText(level) << ")\n";
    return 0;
}
} // namespace varenne_cli
