// SPDX-License-Identifier: GPL-3.0-or-later
#include "Measure.h"

#include "Arguments.h"
#include "CliError.h"
#include "CommandLineText.h"
#include "MeasureFiles.h"
#include "MeasurePicture.h"
#include "MeasureReport.h"
#include "MethodNames.h"
#include "PlotSize.h"
#include "ProbeMeasurement.h"
#include "VerdictText.h"
#include "analysis/DeviceVerdict.h"
#include "analysis/FilterDescription.h"
#include "audio_files/OutputFiles.h"
#include "estimation/CaptureLimits.h"
#include "estimation/ScaledSamples.h"
#include "estimation/TransferEstimator.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace varenne_cli
{
// Turns a recording of a device's input and output into a transfer-curve preset, with an optional
// plot and JSON report. The options become settings and a request for a part of the take; that
// part is read, aligned, cut to a capture, fitted, encoded and judged, each stage filling its
// share of one Measurement. The order is fixed, since fitting reads the prepared capture and the
// verdict reads the fits. Preparation can also run alone, and then the result holds no curve or
// preset yet. Files are committed together before the summary is printed.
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
                      range and, on a steady tone, the device's harmonics against the
                      curve's with the verdict
  --size WxH          plot size in pixels (default 640x640, 1280x640 with the harmonics)
  --report R.json     also write what was measured and the verdict as a JSON object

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
)";

namespace
{
constexpr int hostBlockSize = 512;
// Latencies beyond the processor's range are taken out by moving Y, up to this many samples.
constexpr double largestGivenLatency = 1e7;
// A take whose measured part peaks this far under full scale is measured with a warning.
constexpr double quietTakeDb = -20.0;

juce::String lengthName(int index)
{
    // The names stand in the same order as the --length choices, so one index serves both this
    // text and captureLengthSamples: 2 is 64k in each.
    return juce::StringArray { "16k", "32k", "64k", "128k" }[index];
}

juce::String describeDelay(double delay)
{
    // Anything smaller would be printed as 0.00 samples with the two decimals used below.
    if (std::abs(delay) < 0.005)
        return "X and Y aligned";
    const auto amount = juce::String(std::abs(delay), 2) + " samples";
    // A positive delay means that Y comes later: 12.5 reads "Y lags X by 12.50 samples", and -12.5
    // reads the same with X and Y exchanged.
    return delay > 0.0 ? "Y lags X by " + amount : "X lags Y by " + amount;
}

// A channel as the user typed it (from 1), as the reader counts it (from 0).
std::optional<int> typedChannel(const Arguments& arguments, const char* name)
{
    // A typed 0 is caught ahead of the range check, so that someone who counts from 0 is told how
    // channels are counted instead of just being given a range.
    if (arguments.value(name) && arguments.value(name)->trim() == "0")
        failUsage(juce::String(name) + ": channels count from 1 (the first channel is 1)");
    // "--x-channel 2" gives index 1. An option left out gives nothing, so the caller keeps the
    // default of the take request.
    if (const auto channel = arguments.integer(name, 1, 256))
        return *channel - 1;
    return std::nullopt;
}

// The latency as the plug-in's parameter holds it: steps of 0.01 sample.
double asLatencyParameter(double latency)
{
    // 3.14159 becomes 3.14, and anything above kMaxLatencySamples is held at that limit. A longer
    // delay therefore has to be taken out by moving Y before the value gets here.
    return std::clamp(std::round(latency * 100.0) / 100.0, 0.0, static_cast<double>(kMaxLatencySamples));
}

juce::String preparationFailure(analysis::PreparationProblem problem, int captureLength)
{
    // Both silent cases share one message that differs only in the channel's letter. If no
    // particular problem is reported, control leaves the switch and the general message below is
    // used.
    switch (problem)
    {
    case analysis::PreparationProblem::noPairs:
        return "the latencies leave no sample pairs to measure";
    case analysis::PreparationProblem::silentX:
    case analysis::PreparationProblem::silentY:
        return juce::String("no estimate: ") + (problem == analysis::PreparationProblem::silentX ? "X" : "Y") +
               " is silent in the newest " + juce::String(captureLength) +
               " samples, so the curve would stay unchanged";
    case analysis::PreparationProblem::none:
        break;
    }
    return "no estimate: the capture holds no usable pairs";
}

// What the latencies rest on, which decides what a phase left at the tone's harmonics is.
analysis::DelayBasis delayBasisOf(const MeasureSettings& settings)
{
    // The marker is asked first and outranks the other flags. Latencies left at 0 with no delay
    // found also count as given, since nothing in the recording supports them.
    if (settings.delayFromMarker)
        return analysis::DelayBasis::marker;
    return settings.delayFound || settings.autoLatency ? analysis::DelayBasis::estimated : analysis::DelayBasis::given;
}

double dbfs(double peak)
{
    // A peak of 1 is 0 dBFS and 0.5 is about -6.0. Silence becomes minus infinity, which still
    // compares as quieter than the warning threshold.
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// Where the measured window of a take lies, how loud it is, and a warning when it is quiet.
void printWindow(std::ostream& out, std::ostream& err, const audio_files::Recording& recording,
                 audio_files::TakeRequest::Placement placement, double sampleRate)
{
    const auto from = recording.windowStart;
    const auto length = recording.windowLength;
    // A window that is empty or reaches past the end of X is not described at all, because the
    // loop below indexes X without a further check.
    if (length == 0 || from + length > recording.x.size())
        return;
    double peakX = 0.0;
    double peakY = 0.0;
    for (size_t i = from; i < from + length; ++i)
    {
        peakX = std::max(peakX, std::abs(recording.x[i]));
        // Y may be shorter than X; its peak is then taken over the part that exists.
        if (i < recording.y.size())
            peakY = std::max(peakY, std::abs(recording.y[i]));
    }
    // Only a part of the file may have been read, so the window's start within that part is added
    // to the part's first frame: 96000 + 48000 frames at 48000 Hz are 3.00 s of the file.
    const double start = static_cast<double>(recording.firstFrame + static_cast<juce::int64>(from)) / sampleRate;
    const char* why = placement == audio_files::TakeRequest::Placement::widest   ? "the widest input range"
                      : placement == audio_files::TakeRequest::Placement::newest ? "the newest samples"
                                                                                 : "as --start asks";
    out << "window        " << std::fixed << std::setprecision(2) << start << " .. "
        << start + static_cast<double>(length) / sampleRate << " s (" << why << "), X peak " << std::setprecision(1)
        << dbfs(peakX) << " dBFS, Y peak " << dbfs(peakY) << " dBFS\n";
    // A peak of exactly -20 dBFS, an amplitude of 0.1, passes without a warning. The text goes to
    // err and the measurement continues, so the summary on out keeps its form.
    if (dbfs(peakX) < quietTakeDb)
        err << "warning: the measured part of X peaks at " << juce::String(dbfs(peakX), 1) << " dBFS, more than "
            << juce::String(-quietTakeDb, 0)
            << " dB under full scale: the curve covers only the low part of the device's range; measured anyway"
            << std::endl;
}

// One line on the filtering found around the curve, and one more when the curve was placed.
void printFilters(std::ostream& out, const MeasureResult& result, double sampleRate)
{
    using Finding = analysis::FilterDescription::Finding;
    const auto filters = analysis::describeFilters(result.capture.filters, result.capture.compensated, sampleRate);
    const auto tone = " (" + juce::String(filters.toneHz, 1) + " Hz tone)\n";
    out << "filters       ";
    // The cases that leave the capture without any correction return at once. Only a delay or
    // high-passes that were taken out go on to the line about where the curve was placed.
    switch (filters.finding)
    {
    case Finding::notEstimated:
        out << "not estimated: the measured part is not a steady tone\n";
        return;
    case Finding::notExplained:
        out << "not compensated: the return's harmonics turn as no filtering around a static curve turns them\n";
        return;
    case Finding::none:
        out << "none found around the curve" << tone;
        return;
    case Finding::delayOnly:
        out << "none found besides a delay; the tone aligned by its phase" << tone;
        break;
    case Finding::highPasses:
        out << filters.highPassText() << "; compensated" << tone;
        break;
    }
    if (result.fits.fit.placedAtZero)
        out << "              the return holds no DC (a coupled output): the curve is placed at f(0) = 0\n";
}
} // namespace

// Does the part of a measurement that comes before any curve: it settles the latencies, cuts the
// capture with the filters taken out and notes the input range it covers. The recording should
// already have whole-sample delays removed, and lengthIndex must be a valid index of
// captureLengthSamples. The fits, the artist and the preset data stay unset until fitRecording
// runs on the result.
MeasureResult prepareRecording(const audio_files::Recording& recording, const MeasureSettings& settings)
{
    MeasureResult result;
    result.captureLength = captureLengthSamples[static_cast<size_t>(settings.lengthIndex)];
    // Pairs need both channels, so the shorter one decides whether the capture length can be met.
    const auto available = static_cast<juce::int64>(std::min(recording.x.size(), recording.y.size()));
    if (available < result.captureLength)
        fail("the recording is too short: capture length " + lengthName(settings.lengthIndex) + " needs " +
             juce::String(result.captureLength) + " samples, the recording has " + juce::String(available));

    // The probe's marker or the search over the take gave the delay already.
    if (!settings.delayFromMarker && !settings.delayFound)
        result.detectedDelay = analysis::estimateDelay(recording.x, recording.y, static_cast<int>(kMaxLatencySamples));
    // The given values stand unless autoLatency replaces them; the delay detected above is
    // otherwise kept only for the summary and its hint.
    double latencyX = settings.latencyX;
    double latencyY = settings.latencyY;
    if (settings.autoLatency)
    {
        if (!result.detectedDelay.found)
            fail("cannot detect a delay: X or Y is silent");
        // The sign decides which channel is delayed, so at most one value is above zero: a delay
        // of 3.5 gives latency X 3.5 and latency Y 0, while -3.5 gives 0 and 3.5.
        latencyX = std::max(0.0, result.detectedDelay.delay);
        latencyY = std::max(0.0, -result.detectedDelay.delay);
    }
    // The rounded values are stored and used for the capture, so the latencies printed later are
    // the ones that were really applied.
    result.latencyX = asLatencyParameter(latencyX);
    result.latencyY = asLatencyParameter(latencyY);

    // As the plug-in's freeze with Compensate Filters on: the filters found are taken out.
    analysis::PreparationSettings preparation;
    preparation.length = result.captureLength;
    preparation.latencyX = result.latencyX;
    preparation.latencyY = result.latencyY;
    preparation.compensateFilters = true;
    preparation.delayBasis = delayBasisOf(settings);
    auto capture = analysis::prepareCapture(recording.x, recording.y, preparation);
    // An empty result does not say why. The cause is looked up only now, with the same signals and
    // settings, so that the message fits this capture.
    if (!capture)
        fail(preparationFailure(analysis::preparationProblem(recording.x, recording.y, preparation),
                                result.captureLength));
    result.capture = std::move(*capture);
    // The range is read from the capture in result, since the local one has just been moved from.
    result.covered = analysis::coveredInputRange(result.capture.x);
    return result;
}

// Completes a result that prepareRecording has filled: it fits the capture, chooses the method,
// settles the artist's name and encodes the preset. Every failure here comes before a file is
// written, as the preset is only built in memory.
void fitRecording(MeasureResult& result, const MeasureSettings& settings, bool automaticMethod)
{
    auto fit = analysis::fitCurve(result.capture, settings.method, settings.smoothing);
    if (!fit)
        fail("no estimate: the capture holds no usable pairs");
    // With automaticMethod the fit that is kept may be the other method's. The table must
    // therefore not be read before this line, or the preset and the errors could belong to
    // different curves.
    result.fits = analysis::compareMethods(result.capture, std::move(*fit), automaticMethod);

    result.artist = settings.artist ? *settings.artist : loadArtistName();
    // Only the stored name is tested here, because the measure command has already checked a name
    // given with --artist. The message points to that option as the way round a bad stored name.
    if (!settings.artist && findControlCharacter(result.artist))
        fail("the stored artist name holds a control character; give --artist NAME to replace it");
    auto encoded = encodePreset(result.table(), result.artist);
    if (!encoded.success)
        fail("cannot encode the preset: " + encoded.errorMessage);
    // These bytes go into the preset file unchanged, so the written curve is the one the errors
    // were computed for.
    result.presetData = std::move(encoded.fileData);

    // Computed besides the error that includes the filters, so the summary can show how much of
    // the match is owed to the filters.
    result.curveOnlyErrorDb = analysis::curveAloneErrorDb(result.capture, result.table());
}

MeasureResult measureRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               bool automaticMethod)
{
    // Takes the recording as it stands: unlike measureTake, this path does not align it first, and
    // it gives no verdict.
    auto result = prepareRecording(recording, settings);
    fitRecording(result, settings, automaticMethod);
    return result;
}

MeasureOptions measureOptionsFrom(const Arguments& arguments)
{
    MeasureOptions options;
    auto& settings = options.settings;
    auto& take = options.take;
    // auto: both methods estimate, and the one that reproduces the take better is written.
    const EstimationMethod methods[] = { EstimationMethod::Mean, EstimationMethod::Odr };
    // Position 0 is auto, and positions 1 and 2 follow the order of the methods array, which the
    // index arithmetic below relies on.
    const auto methodChoice =
        arguments.choice("--method", { "auto", methodOptionName(methods[0]), methodOptionName(methods[1]) });
    options.automaticMethod = methodChoice.value_or(0) == 0;
    // "odr" is choice 2 and so methods[1]. The choice is dereferenced only when automaticMethod is
    // false, which means that one was typed. Under auto, Mean is just the first method fitted,
    // before the comparison decides.
    settings.method = options.automaticMethod ? EstimationMethod::Mean : methods[*methodChoice - 1];
    settings.smoothing = arguments.integer("--smoothing", 1, 100).value_or(50);
    // Index 2 is the default, 64k; the same index later picks the sample count.
    settings.lengthIndex = arguments.choice("--length", { "16k", "32k", "64k", "128k" }).value_or(2);
    settings.latencyX = arguments.number("--latency-x", 0.0, largestGivenLatency).value_or(0.0);
    settings.latencyY = arguments.number("--latency-y", 0.0, largestGivenLatency).value_or(0.0);
    // Presence counts, not the value: "--latency-x 0" is a statement that there is no delay, and
    // it turns the search off just as a larger number does.
    options.latencyGiven = arguments.has("--latency-x") || arguments.has("--latency-y");
    // Both options set the placement, so without this test --start would silently win over
    // --newest.
    if (arguments.has("--start") && arguments.has("--newest"))
        failUsage("--start pins the measured window and --newest takes the newest samples; give one or the other");

    // The reader has to know the capture length already, as it places a window of exactly this
    // size in the take.
    take.windowFrames = captureLengthSamples[static_cast<size_t>(settings.lengthIndex)];
    // Counted from 1, as interfaces and DAWs count them.
    if (const auto channel = typedChannel(arguments, "--x-channel"))
        take.channelX = *channel;
    if (const auto channel = typedChannel(arguments, "--y-channel"))
    {
        // The flag is kept apart from the number because a typed channel can equal the default
        // one, and then the number alone would not show that the user chose it.
        take.channelY = *channel;
        take.channelYGiven = true;
    }
    if (arguments.has("--newest"))
        take.placement = audio_files::TakeRequest::Placement::newest;
    if (const auto start = arguments.number("--start", 0.0, 1e7))
    {
        take.placement = audio_files::TakeRequest::Placement::at;
        take.startSeconds = *start;
    }
    // The search for a delay needs samples on both sides of the window; with given latencies
    // nothing is searched, and only the frames for moving Y are needed.
    take.marginSeconds = options.latencyGiven ? 0.0 : maxFoundDelaySeconds;
    // Room for given latencies, beyond the plug-in's range too.
    take.marginFrames = static_cast<juce::int64>(std::ceil(std::max(settings.latencyX, settings.latencyY))) + 1024;
    return options;
}

Measurement measureFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log)
{
    // Messages from reading and from aligning go to the same log, in the order in which they
    // arise. A null output means that both channels come from input.
    return measureTake(audio_files::readRecording(input, output, options.take, log), options, log);
}

Measurement prepareTake(audio_files::Recording recording, const MeasureOptions& options, std::ostream& log)
{
    Measurement m;
    // The take moves into the Measurement first, because the steps below read it from there. It
    // stays beside the aligned recording in m.prepared, so the summary can still describe what was
    // read.
    m.recording = std::move(recording);
    // A probe recording is aligned by its markers, a take by the delay found over it (unless
    // latencies are given), before it is measured: once, whichever method is kept.
    m.prepared = prepareMeasurement(m.recording, options.settings, options.latencyGiven, log);
    // The sum is done in signed numbers because the window can move either way: a start of 1000
    // moved by -48 becomes 952. Without this the summary would give the time of the window as
    // first requested.
    m.recording.windowStart = static_cast<size_t>(static_cast<std::ptrdiff_t>(m.recording.windowStart) +
                                                  m.prepared.windowMoved);
    // The prepared settings are used, not those of the options: aligning may have changed the
    // latencies and noted where the delay came from, and prepareRecording would otherwise search
    // for it again.
    m.result = prepareRecording(m.prepared.recording, m.prepared.settings);
    return m;
}

Measurement prepareFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log)
{
    // Reads the files as measureFiles does but stops once the capture is ready, for callers that
    // need no curve.
    return prepareTake(audio_files::readRecording(input, output, options.take, log), options, log);
}

Measurement measureTake(audio_files::Recording recording, const MeasureOptions& options, std::ostream& log)
{
    // The recording is moved along, not copied, since a take can be long.
    auto m = prepareTake(std::move(recording), options, log);
    fitRecording(m.result, m.prepared.settings, options.automaticMethod);
    // The method kept by the comparison is written back, so that the plot, the report and the
    // summary name that one and not the one the fit began with.
    m.prepared.settings.method = m.result.method();
    auto& alignment = m.prepared.alignment;
    // For given latencies the delay still left to the parameters is their net value: latency X
    // 3.25 and latency Y 1 leave 2.25 samples. It must be set before the verdict, which is handed
    // this alignment.
    if (alignment.source == analysis::LatencySource::Options)
        alignment.residualDelay = m.result.latencyX - m.result.latencyY;
    m.verdict = analysis::assessDevice(m.result.capture, m.result.fits, &alignment);
    return m;
}

// The options that say how to measure, apart from those for the measure command's files and
// output. An entry with false takes no value. --auto-latency is listed so that scripts giving it
// are still accepted, though measureOptionsFrom does not read it.
const std::vector<OptionSpec> measurementOptionSpecs {
    { "--method" }, { "--length" },        { "--latency-x" }, { "--latency-y" }, { "--auto-latency", false },
    { "--start" },  { "--newest", false }, { "--x-channel" }, { "--y-channel" }
};

int runMeasureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    std::vector<OptionSpec> accepted { { "--help", false }, { "-h", false }, { "--output-wav" }, { "-o" },
                                       { "--smoothing" },   { "--artist" },  { "--plot" },       { "--size" },
                                       { "--report" } };
    accepted.insert(accepted.end(), measurementOptionSpecs.begin(), measurementOptionSpecs.end());
    const Arguments arguments(args, accepted);
    // Help is answered before the recording and -o are asked for, so "measure --help" works by
    // itself.
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << measureHelp;
        return 0;
    }
    if (arguments.positionals().size() != 1)
        failUsage("measure needs exactly one recording IN, " + juce::String(arguments.positionals().size()) +
                  " given: varenne-probe measure IN [--output-wav OUT] -o CURVE.tfunc [options]");
    if (!arguments.has("-o"))
        failUsage("measure needs -o CURVE.tfunc");

    auto options = measureOptionsFrom(arguments);
    auto& settings = options.settings;
    // Left empty when the option is missing, and fitRecording then loads the stored name. A given
    // name is tested at once, before any audio is read.
    settings.artist = arguments.value("--artist");
    if (settings.artist)
        requirePrintable(*settings.artist, "--artist");
    if (const auto size = arguments.value("--size"))
        settings.plotSize = parsePlotSize(*size);

    const auto input = fileFromArgument(arguments.positionals()[0]);
    const auto curveFile = fileFromArgument(*arguments.value("-o"));
    std::optional<juce::File> outputWav;
    if (const auto path = arguments.value("--output-wav"))
        outputWav = fileFromArgument(*path);

    // Refuse unwritable targets before the work, and write nothing until everything is ready.
    std::vector<juce::File> inputs { input };
    if (outputWav)
        inputs.push_back(*outputWav);
    // The input files are made known here, ahead of the first check of a target.
    audio_files::OutputFiles files(inputs);
    files.check(curveFile);
    std::optional<juce::File> plotFile;
    if (const auto path = arguments.value("--plot"))
    {
        plotFile = fileFromArgument(*path);
        files.check(*plotFile);
    }
    std::optional<juce::File> reportFile;
    if (const auto path = arguments.value("--report"))
    {
        // Like the plot, the report is optional: its path is checked now and its content is added
        // only after the measurement.
        reportFile = fileFromArgument(*path);
        files.check(*reportFile);
    }

    MeasureTargets targets { curveFile, plotFile, reportFile };
    // The measurement is finished before measureAndReport begins, so if it fails no output has
    // been added to files. Its warnings go to err and stay out of the summary.
    measureAndReport(measureFiles(input, outputWav ? &*outputWav : nullptr, options, err), options, targets, files, out,
                     err);
    return 0;
}

// Builds every output in memory, commits them together and then prints the summary. It changes
// nothing in the measurement, so the plot, the report and the printed lines all rest on the same
// numbers.
void measureAndReport(const Measurement& measurement, const MeasureOptions& options, const MeasureTargets& targets,
                      audio_files::OutputFiles& files, std::ostream& out, std::ostream& err)
{
    const auto& curveFile = targets.curve;
    const auto& plotFile = targets.plot;
    const auto& reportFile = targets.report;
    const auto& settings = options.settings;
    const auto& take = options.take;
    const bool automaticMethod = options.automaticMethod;
    const auto& recording = measurement.recording;
    const auto& prepared = measurement.prepared;
    const auto& result = measurement.result;
    const auto& alignment = prepared.alignment;
    const auto& verdict = measurement.verdict;

    files.add(curveFile, result.presetData);
    if (plotFile)
        files.add(*plotFile, measurePicturePng(result, prepared, verdict, curveFile.getFileName(), settings.plotSize));
    if (reportFile)
    {
        const auto json = measureReportJson(result, prepared, verdict);
        // The byte count leaves out the terminating zero, so the file ends with the JSON text
        // itself.
        files.add(*reportFile, juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()));
    }
    // Everything must have been added by now. Printing starts after the commit, so the "wrote"
    // lines at the end speak of files that are already in place.
    files.commit();

    const auto& delay = result.detectedDelay;
    // A whole rate is printed without decimals, as 48000, and any other with two, as 44099.50.
    out << "recording     " << recording.source << ", " << recording.totalFrames << " samples at "
        << juce::String(recording.sampleRate, recording.sampleRate == std::floor(recording.sampleRate) ? 0 : 2)
        << " Hz\n";
    // The stream keeps this setting, so the lines below only change the precision; without it
    // small or large values could switch to exponents.
    out << std::fixed;
    // Taken from the prepared settings, which hold the method that was kept; the options still say
    // Mean after an automatic choice.
    const auto method = prepared.settings.method;
    out << "settings      " << methodDisplayName(method) << (automaticMethod ? " (auto)" : "") << ", smoothing "
        << settings.smoothing << ", capture " << lengthName(settings.lengthIndex) << " (" << result.captureLength
        << " samples), latency X " << std::setprecision(2) << result.latencyX << ", latency Y " << result.latencyY
        << "\n";
    // With the probe the capture is its final tone, so a line on how the window was placed would
    // not apply.
    if (!alignment.probe)
        printWindow(out, err, recording, take.placement, prepared.recording.sampleRate);
    const auto& marker = alignment.marker;
    // The delay can come from the search over the take, or the search can fail, which gives a
    // warning, or it was given and partly taken out by moving Y. In the last case both parts are
    // added: a shift of 600 and a residual of 0.25 read as 600.25 samples.
    if (alignment.source == analysis::LatencySource::Correlation && prepared.delaySearched)
    {
        const auto& found = prepared.found;
        out << "delay         " << describeDelay(found.delay)
            << (std::abs(found.delay) < 0.005 ? " (found)" : " (found), compensated")
            << (found.inverted ? " (the device inverts polarity)" : "") << "\n";
        // A repeating signal matches itself after each period, so the user has to know that the
        // true delay may be whole periods away.
        if (found.periodic)
            out << "              the signal repeats every " << std::setprecision(0) << found.period
                << " samples, so the delay is known only up to whole periods: the one nearest 0 was taken\n";
    }
    else if (prepared.delaySearched)
        err << "warning: no delay found between X and Y; measured as they are" << std::endl;
    else if (alignment.source == analysis::LatencySource::Options && alignment.shift != 0)
        out << "delay         " << describeDelay(static_cast<double>(alignment.shift) + alignment.residualDelay)
            << " (given), compensated\n";
    // The marker's delay takes precedence. The other branch shows what prepareRecording detected
    // itself, which it does only when neither the marker nor the search over the take had given a
    // delay.
    if (alignment.source == analysis::LatencySource::Marker)
    {
        // How it was taken out (the whole samples Y moved, the fraction left to latency X) is
        // in the report.
        out << "delay         " << describeDelay(marker.delay) << " (from the probe's marker "
            << (marker.marker == 0 ? "A" : "B") << ")" << (marker.inverted ? " (the device inverts polarity)" : "")
            << "\n";
    }
    else if (delay.found)
    {
        out << "delay         " << describeDelay(delay.delay) << (settings.autoLatency ? ", compensated" : "")
            << (delay.inverted ? " (the device inverts polarity)" : "") << "\n";
        // Only the first and last alternatives are printed, as a range: -436.36 and 436.36 appear
        // as "-436.36 ... 436.36", and a single one stands alone.
        if (!delay.alternatives.empty())
            out << "              the signal is periodic: delays of " << std::setprecision(2)
                << delay.alternatives.front() << (delay.alternatives.size() > 1 ? " ... " : "")
                << (delay.alternatives.size() > 1 ? juce::String(delay.alternatives.back(), 2) : juce::String())
                << " samples fit as well; the one nearest 0 was taken\n";
        // Here the detected delay was not applied, so it serves as a check on the latencies in
        // use.
        if (!settings.autoLatency)
        {
            // Latency X delays X, so it compensates a Y that lags: the net shift is X minus Y.
            const double given = result.latencyX - result.latencyY;
            // Half a sample of difference is accepted: 12.3 given against 12.0 detected gives no
            // hint.
            bool matches = std::abs(delay.delay - given) <= 0.5;
            // On a periodic signal a given latency that fits any of the alternatives is just as
            // plausible, so it is not questioned.
            for (double alternative : delay.alternatives)
                matches = matches || std::abs(alternative - given) <= 0.5;
            if (!matches)
            {
                // The setting that is right in total, not one to add to what was given.
                const bool yLags = delay.delay >= 0.0;
                // The suggestion replaces both latencies, so one given for the opposite channel
                // has to go. With latency Y 2 given and Y found to lag by 5, the hint speaks of 7
                // samples left and advises --latency-x 5.00 without --latency-y.
                const double otherGiven = yLags ? result.latencyY : result.latencyX;
                err << "hint: the recording suggests " << describeDelay(delay.delay);
                if (given != 0.0)
                    err << "; after the given latencies " << describeDelay(delay.delay - given);
                err << "; try " << (yLags ? "--latency-x " : "--latency-y ") << juce::String(std::abs(delay.delay), 2)
                    << (otherGiven != 0.0 ? (yLags ? " without --latency-y" : " without --latency-x") : "")
                    << " or give no latency" << std::endl;
            }
        }
    }
    out << std::setprecision(4);
    out << "covered input " << result.covered.lowest << " .. " << result.covered.highest
        << " (of X's peak; the table is extended linearly beyond)\n";
    // From the verdict, as the report gives it, whichever method was kept.
    if (verdict.hysteresis)
        out << "hysteresis    largest gap between rising and falling branches " << std::setprecision(6)
            << *verdict.hysteresis << " of Y's peak, at x = " << std::setprecision(4) << *verdict.hysteresisAt << "\n";
    else
        out << "hysteresis    not measured: X does not both rise and fall over a common range\n";
    printFilters(out, result, recording.sampleRate);
    out << "reproduction  error " << std::setprecision(1) << result.fits.reproductionErrorDb;
    // With filters taken out there are two errors to tell apart, the curve together with the
    // filters and the curve alone; otherwise they would be the same thing and one is shown.
    if (result.capture.compensated)
        out << " dB with the filters found, " << result.curveOnlyErrorDb
            << " dB with the curve alone (RMS(predicted Y - Y) / RMS(Y) over " << result.capture.x.size() << " pairs)\n";
    else
        out << " dB (RMS(curve(X) - Y) / RMS(Y) over " << result.capture.x.size() << " pairs)\n";
    if (verdict.isStatic)
        out << "device        static\n";
    else
        out << "device        not static: " << describeReasons(verdict).joinIntoString("; ") << "\n";
    // After an automatic choice both errors are shown, so the user can see how close it was; an
    // empty second error means that the other method gave no curve. With a method chosen by the
    // user, the other one is mentioned only if the verdict names it as better.
    if (automaticMethod)
    {
        out << "method        " << methodDisplayName(method) << " written: it reproduces this recording at "
            << std::setprecision(1) << verdict.reproductionErrorDb << " dB, " << methodDisplayName(otherMethod(method));
        if (verdict.otherMethodErrorDb)
            out << " at " << *verdict.otherMethodErrorDb << " dB\n";
        else
            out << " gives no estimate\n";
    }
    else if (verdict.betterMethod)
        out << "method        " << methodDisplayName(*verdict.betterMethod) << " reproduces this recording better ("
            << std::setprecision(1) << *verdict.otherMethodErrorDb << " dB against " << verdict.reproductionErrorDb
            << " dB): try --method " << methodOptionName(*verdict.betterMethod) << "\n";
    for (const auto& note : describeNotes(verdict))
        out << "note          " << note << "\n";
    out << "wrote         " << curveFile.getFullPathName() << " (artist \"" << result.artist << "\")\n";
    if (plotFile)
        out << "wrote         " << plotFile->getFullPathName() << "\n";
    if (reportFile)
        out << "wrote         " << reportFile->getFullPathName() << "\n";
    // The lines above end in a plain newline, which does not flush, so the summary is pushed out
    // here as a whole.
    out.flush();
}
} // namespace varenne_cli
