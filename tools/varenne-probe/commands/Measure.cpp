// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/Measure.h"

#include "Arguments.h"
#include "CliError.h"
#include "CommandLineText.h"
#include "measurement/MeasurePrintout.h"
#include "PlotSize.h"
#include "audio_files/OutputFiles.h"

#include <optional>
#include <vector>

namespace varenne_cli
{
// Turns the words of a measure command into settings, input recordings and output targets, then
// runs the measurement on them. The order is deliberate: arguments are parsed and validated first,
// then the target paths are checked through one OutputFiles object, and only then does
// measureFiles start. Its result goes straight into measureAndReport, together with the options,
// the targets and that same OutputFiles object. Optional inputs and outputs travel as empty
// optionals or a null pointer when their option is absent.
const char* const measureHelp =
    R"(usage: varenne-probe measure IN [--output-wav OUT] -o CURVE.tfunc [options]

Measures the static transfer curve of a device from a recording of its input (X) and its
output (Y) with the plug-in's own engine, and writes the curve as a transfer-function preset
file.

  IN                  recording: channel 1 = X (device input), channel 2 = Y (output)
  --output-wav OUT    Y from channel 1 of OUT; X is then channel 1 of IN
  --x-channel N       X from channel N of IN (channels count from 1)
  --y-channel N       Y from channel N of IN, or of OUT with --output-wav
  -o CURVE.tfunc      the preset file to write
  --method M          auto, mean or odr (default auto: both estimate, and the one that
                      reproduces the recording better is written)
  --smoothing N       1 .. 100 (default 50)
  --length L          capture length 16k, 32k, 64k or 128k (default 64k)
  --start SECONDS     measure the capture from this time of the recording
  --newest            measure the newest samples, as the plug-in's freeze takes them
                      (default: the part where X covers the widest range)
  --latency-x S       Y lags X by S samples (steps of 0.01; beyond 512 Y is moved by the
                      whole samples): the delay is then not searched
  --latency-y S       X lags Y by S samples
  --auto-latency      accepted for older scripts: the delay is found by default
  --artist NAME       artist name in the file (default: the stored artist name)
  --plot PLOT.png     also draw the curve over the measured X/Y pairs, the covered input
                      range and, on a steady tone, the device's harmonics against its
                      clone's (what apply --report plays) with the verdict
  --size WxH          plot size in pixels (default 640x640, 1280x640 with the harmonics)
  --report R.json     also write what was measured and the verdict as a JSON object, with
                      X's and Y's peaks in dBFS and the device's clone: the filters found
                      before and after the curve, playable by apply --report

Without latency options the delay between X and Y is found over the measured part and up to
2 s either way, with its sign, and taken out: Y is moved by its whole samples and the
fraction goes to latency X. Broadband material gives it unambiguously; a steady tone repeats
itself every period, so the delay nearest 0 is taken and the line says so. A Y that leads X
looks like swapped channels and is named first. Where the delay leaves the measured window
without partners at one end, the window moves just far enough to lie whole.

When X is the probe signal of 'varenne-probe signal', Y is the device's return of it: the
delay is taken from the probe's markers whatever the latency options (up to 10 s either way,
to a fraction of a sample), Y is moved by its whole samples, the fraction goes to latency X,
and the capture is the probe's final full-level tone; the delay line names the marker, and
how the delay was taken out is in the report. Markers that give different delays mean
the probe was played at another rate: an error. A Y that holds the probe instead of X is an
error too.

When the capture is a steady tone (the probe's final tone, or a recording of a steady sine),
the linear filtering around the curve is found from the phases of the return's harmonics:
high-passes after the curve (output coupling, the interface's DC blocker) and, with the
probe's markers, before it (input coupling; without them it cannot be told from a delay).
It is taken out, so the curve of the nonlinearity itself is measured, and the "filters" line
says what was found; a return without DC places the curve at f(0) = 0.

With the probe's band section the filters are identified over the whole band instead: before
the curve a coupling high-pass and low and high shelves, after it the response as measured
(tone controls, presence peaks, low-passes), found in rounds with the curve until they
explain the section. The line reads "filters       over the band, before the curve:
high-pass 10 Hz, low shelf +3.0 dB at 200 Hz; after it: 3 dB down at 6.1 kHz; compensated";
the report's filters.band holds the shapes and its clone the filters as played.

A take (music, no steady tone) has its coupling filters sought on the take itself: a
high-pass before the curve and up to two after it, the curve between them fitted anew for
each pair tried. The line says what the take told: "filters       on the take, before the
curve: high-pass 15 Hz; after it: high-pass 8.0 Hz; compensated", "none found around the
curve on the take", "not compensated: no curve between coupling filters explains the take"
(a device with memory), or "not identified: the take is too short to tell the coupling
filters" (it needs 1 s at least) or "... holds too little low end ...". A take that could
not tell them is not judged for what untold filters cause (a branch gap, a misfit): a
recording limit, with what to record instead.

Reads WAV, AIFF and FLAC at any sample rate and bit depth. Prints the measured window (its
time and X's and Y's peaks; a warning when X peaks more than 20 dB under full scale), the
delay, the input range the capture covered, the largest gap between rising and falling
branches, the filters and the reproduction error: the curve applied to the measured X
(with the filters found) against Y, both normalised to their peaks, as RMS(curve(X) - Y) /
RMS(Y) in dB. Then one line says whether the device behaves as a static curve ("device
static" or "device        not static: ...") from the branch gap (limit 0.02 of Y's peak), the
probe's level segments against the curve (limit 5 % RMS misfit), the best reproduction
error of both methods (limit -30 dB), the drift of the output's gain over a steady tone
(limit 1 %) and an echo of the probe's marker (limit 15 %); a return less than 30 dB above
the noise of its lead-in (what varies about its mean: an offset is no noise) is named as a
recording problem. The method line names the method written, and the
report's notes follow.

Every measurement proves itself on material the curve was not fitted on: the clone (the
curve between the filters found, at X's and Y's levels, as apply --report plays it) plays
X there and is compared with Y by the error-to-signal ratio ESR = sum (Y - clone)^2 / sum Y^2.
For the probe that material is its held-out noise (1.6 s; in a return of the probe before it
had one, its two markers); for a take, the stretch just before the
measured window, up to the window's length (none when the take has no such stretch). The
line reads "validation  ESR 0.0004 on 1.6 s the curve was not fitted on: great" (4 decimals,
scientific notation below 0.0001), with the band great up to 0.01, fair up to 0.1 and poor
above; a device static by every other check whose ESR is above 0.1 is not static: its clone
would not sound like it.
)";

// Both return statements give 0, for help and for a finished measurement. Other endings leave as
// exceptions, which runCli turns into a message and an exit code.
int runMeasureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // Entries marked false are plain flags, queried only with has(). Paths and other values are
    // fetched with value(), so their entries leave that mark out.
    std::vector<OptionSpec> accepted { { "--help", false }, { "-h", false }, { "--output-wav" }, { "-o" },
                                       { "--smoothing" },   { "--artist" },  { "--plot" },       { "--size" },
                                       { "--report" } };
    // Options the help describes but the list above lacks, such as --method and --length, have to
    // come from measurementOptionSpecs. The lists are merged before Arguments is built, because it
    // receives the accepted options in its constructor.
    accepted.insert(accepted.end(), measurementOptionSpecs.begin(), measurementOptionSpecs.end());
    const Arguments arguments(args, accepted);
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << measureHelp;
        return 0;
    }
    // Only IN is positional. Leaving out -o, as in "measure in.wav curve.tfunc", makes the curve
    // path a second positional, so the message reports 2 given. A call with no recording is
    // refused here as well.
    if (arguments.positionals().size() != 1)
        failUsage("measure needs exactly one recording IN, " + juce::String(arguments.positionals().size()) +
                  " given: varenne-probe measure IN [--output-wav OUT] -o CURVE.tfunc [options]");
    // The value of -o is dereferenced further down without another test, so that line depends on
    // this check ending the command when the option is missing.
    if (!arguments.has("-o"))
        failUsage("measure needs -o CURVE.tfunc");

    auto options = measureOptionsFrom(arguments);
    // This must stay a reference. The artist and plot size set through it have to land in options,
    // which is what measureFiles and measureAndReport receive; changes to a copy would be lost.
    auto& settings = options.settings;
    // Without --artist the optional stays empty, which is distinct from an empty name and leaves
    // room for the stored artist name the help promises. The printable check therefore runs only
    // on a name that was given.
    settings.artist = arguments.value("--artist");
    if (settings.artist)
        requirePrintable(*settings.artist, "--artist");
    // The size is parsed even when no --plot is given. Without --size, plotSize is left as
    // measureOptionsFrom returned it.
    if (const auto size = arguments.value("--size"))
        settings.plotSize = parsePlotSize(*size);

    const auto input = fileFromArgument(arguments.positionals()[0]);
    const auto curveFile = fileFromArgument(*arguments.value("-o"));
    // Stays empty when X and Y are both channels of IN. A path given here moves Y to a second
    // file, and the same optional later decides whether measureFiles gets a pointer or null.
    std::optional<juce::File> outputWav;
    if (const auto path = arguments.value("--output-wav"))
        outputWav = fileFromArgument(*path);

    // Refuse unwritable targets before the work, and write nothing until everything is ready.
    std::vector<juce::File> inputs { input };
    if (outputWav)
        inputs.push_back(*outputWav);
    // The constructor is the only place where this function tells files which recordings are being
    // read, so the second recording has to be in the list before this line.
    audio_files::OutputFiles files(inputs);
    // The curve is checked unconditionally because -o is required. The plot and report paths get
    // the same check below only if their options are present. A new kind of output should be
    // checked here too, or its path would be looked at only after the whole measurement.
    files.check(curveFile);
    std::optional<juce::File> plotFile;
    if (const auto path = arguments.value("--plot"))
    {
        // Kept outside the if block because the target list below needs it. If --plot is absent it
        // remains empty, and that emptiness is how the later steps learn that no plot was
        // requested; the report file works the same way.
        plotFile = fileFromArgument(*path);
        files.check(*plotFile);
    }
    std::optional<juce::File> reportFile;
    if (const auto path = arguments.value("--report"))
    {
        reportFile = fileFromArgument(*path);
        files.check(*reportFile);
    }

    // The plot and the report have the same type, so swapping them would still compile and send
    // each to the other's path. Keep this order in step with the members of MeasureTargets.
    MeasureTargets targets { curveFile, plotFile, reportFile };
    // The inner call completes before measureAndReport is entered, so a measurement that throws
    // never reaches the reporting step. The pointer to outputWav refers to a local that outlives
    // both calls. This function does not commit anything itself: files is handed over with the
    // checked targets, so the writing belongs to measureAndReport.
    measureAndReport(measureFiles(input, outputWav ? &*outputWav : nullptr, options, err), options, targets, files, out,
                     err);
    // Reached whenever measureAndReport returns, whatever it found. A device judged not static
    // therefore still exits with 0, and a script that needs the verdict has to read it from the
    // printout or the JSON report.
    return 0;
}
} // namespace varenne_cli
