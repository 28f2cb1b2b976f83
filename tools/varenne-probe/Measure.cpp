// SPDX-License-Identifier: GPL-3.0-or-later
#include "Measure.h"

#include "Arguments.h"
#include "CliError.h"
#include "CommandLineText.h"
#include "MeasureFiles.h"
#include "MeasurePicture.h"
#include "MeasureReport.h"
#include "MessageLoop.h"
#include "MethodNames.h"
#include "PlotSize.h"
#include "ProbeMeasurement.h"
#include "VerdictText.h"
#include "analysis/DeviceVerdict.h"
#include "audio_files/OutputFiles.h"
#include "estimation/CaptureLimits.h"
#include "estimation/ScaledSamples.h"
#include "estimation/TransferEstimator.h"
#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"
#include "processor/CaptureAlignment.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/PluginParameters.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace varenne_cli
{
const char* const measureHelp =
    R"(usage: varenne-probe measure IN [--output-wav OUT] -o CURVE.tfunc [options]

Measures the static transfer curve of a device from a recording of its input (X) and its
output (Y) with the plug-in's own engine, and writes the curve as a transfer-function preset
file.

  IN                  recording: channel 0 = X (device input), channel 1 = Y (output)
  --output-wav OUT    Y from channel 0 of OUT; X is then channel 0 of IN
  --x-channel N       X from channel N of IN (channels count from 0)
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
looks like swapped channels and is named.

When X is the probe signal of 'varenne-probe signal', Y is the device's return of it: the
delay is taken from the probe's markers whatever the latency options (up to 10 s either way,
to a fraction of a sample), Y is moved by its whole samples, the fraction goes to latency X,
and the capture is the probe's final full-level tone. Markers that give different delays mean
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
branches (Mean), the filters and the reproduction error: the curve applied to the measured X
(with the filters found) against Y, both normalised to their peaks, as RMS(curve(X) - Y) /
RMS(Y) in dB. Then one line says whether the device behaves as a static curve ("device
static" or "device        not static: ...") from the branch gap (limit 0.02 of Y's peak), the
probe's level segments against the curve (limit 5 % RMS misfit), the best reproduction
error of both methods (limit -30 dB), the drift of the output's gain over a steady tone
(limit 1 %) and an echo of the probe's marker (limit 15 %); a return less than 30 dB above
its noise is named as a recording problem. The method line names the method written, and the
report's notes follow.
)";

namespace
{
constexpr int hostBlockSize = 512;
// Latencies beyond the processor's range are taken out by moving Y, up to this many samples.
constexpr double largestGivenLatency = 1e7;
// A take whose measured part peaks this far under full scale is measured with a warning.
constexpr double quietTakeDb = -20.0;

void setParameter(PluginAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float rawParameter(PluginAudioProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

juce::String lengthName(int index)
{
    return juce::StringArray { "16k", "32k", "64k", "128k" }[index];
}

juce::String describeDelay(double delay)
{
    if (std::abs(delay) < 0.005)
        return "X and Y are aligned (0.00 samples)";
    const auto amount = juce::String(std::abs(delay), 2) + " samples";
    return delay > 0.0 ? "Y lags X by " + amount : "X lags Y by " + amount;
}

void streamThroughProcessor(PluginAudioProcessor& processor, const audio_files::Recording& recording, std::ostream& log)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::mono());
    if (!processor.setBusesLayout(layout))
        fail("the processor refused a mono layout with a mono sidechain");

    processor.setRateAndBufferSizeDetails(recording.sampleRate, hostBlockSize);
    processor.prepareToPlay(recording.sampleRate, hostBlockSize);

    const int mainChannel = processor.getChannelIndexInProcessBlockBuffer(true, 0, 0);
    const int sidechainChannel = processor.getChannelIndexInProcessBlockBuffer(true, 1, 0);
    juce::AudioBuffer<double> block(processor.getTotalNumInputChannels(), hostBlockSize);
    juce::MidiBuffer midi;

    const size_t total = recording.x.size();
    const double start = juce::Time::getMillisecondCounterHiRes();
    int secondsReported = 0;
    for (size_t done = 0; done < total; done += hostBlockSize)
    {
        const int n = static_cast<int>(std::min<size_t>(hostBlockSize, total - done));
        block.setSize(block.getNumChannels(), n, false, false, true);
        std::copy_n(recording.y.data() + done, n, block.getWritePointer(mainChannel));
        std::copy_n(recording.x.data() + done, n, block.getWritePointer(sidechainChannel));
        processor.processBlock(block, midi);

        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (static_cast<int>(elapsed / 1000.0) > secondsReported)
        {
            ++secondsReported;
            log << "streaming the recording: " << (100 * (done + static_cast<size_t>(n)) / total) << " %" << std::endl;
        }
    }
    processor.releaseResources();
}

// The pairs the refit will estimate from, built with the processor's own alignment from a
// copy of what its ring holds at the freeze: the newest ring-capacity samples, zero-padded in
// front when the recording is shorter.
AlignedCapture alignedCaptureOf(const audio_files::Recording& recording, int capacity, int length, double latencyX,
                                double latencyY)
{
    const size_t ring = static_cast<size_t>(capacity);
    std::vector<double> snapshotX(ring, 0.0);
    std::vector<double> snapshotY(ring, 0.0);
    const size_t copied = std::min(ring, recording.x.size());
    std::copy(recording.x.end() - static_cast<std::ptrdiff_t>(copied), recording.x.end(),
              snapshotX.end() - static_cast<std::ptrdiff_t>(copied));
    std::copy(recording.y.end() - static_cast<std::ptrdiff_t>(copied), recording.y.end(),
              snapshotY.end() - static_cast<std::ptrdiff_t>(copied));
    auto aligned = alignCapture(snapshotX, snapshotY, length, latencyX, latencyY);
    if (!aligned)
        fail("the latencies leave no sample pairs to measure");
    return std::move(*aligned);
}

// What the verdict judges: the measured capture and curve, the other method's curve on the
// same capture and the recording as it was aligned.
analysis::DelayBasis delayBasisOf(const MeasureSettings& settings)
{
    if (settings.delayFromMarker)
        return analysis::DelayBasis::marker;
    return settings.delayFound || settings.autoLatency ? analysis::DelayBasis::estimated : analysis::DelayBasis::given;
}

// The plug-in's freeze: stream the recording through the processor, wait for its refit and
// read back the table it publishes.
std::vector<double> tableFromProcessor(PluginAudioProcessor& processor, const audio_files::Recording& recording,
                                       const MeasureSettings& settings, std::ostream& log)
{
    streamThroughProcessor(processor, recording, log);
    if (!processor.isCaptureComplete())
        fail("the processor's capture is not complete after the whole recording");

    auto tableWritten = std::make_shared<std::atomic<bool>>(false);
    processor.onTransferFunctionChanged = [tableWritten] { tableWritten->store(true); };
    processor.captureAndRefit();
    if (!processor.isRefitRunning() && !tableWritten->load())
        fail("the estimate could not be started: the system refused to start a worker thread");
    const bool arrived =
        runMessageLoopUntil([&tableWritten] { return tableWritten->load(); }, settings.timeoutMs,
                            [&log](int seconds) { log << "estimating the curve... " << seconds << " s" << std::endl; });
    processor.onTransferFunctionChanged = nullptr;
    if (!arrived)
        fail("no estimate arrived within " + juce::String(settings.timeoutMs / 1000.0, 0) + " s");

    std::vector<double> table(static_cast<size_t>(processor.transferFunction.getSize()));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = processor.transferFunction.getValue(static_cast<int>(i));
    return table;
}

double dbfs(double peak)
{
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

// Where the measured window of a take lies, how loud it is, and a warning when it is quiet.
void printWindow(std::ostream& out, std::ostream& err, const audio_files::Recording& recording,
                 audio_files::TakeRequest::Placement placement, double sampleRate)
{
    const auto from = recording.windowStart;
    const auto length = recording.windowLength;
    if (length == 0 || from + length > recording.x.size())
        return;
    double peakX = 0.0;
    double peakY = 0.0;
    for (size_t i = from; i < from + length; ++i)
    {
        peakX = std::max(peakX, std::abs(recording.x[i]));
        if (i < recording.y.size())
            peakY = std::max(peakY, std::abs(recording.y[i]));
    }
    const double start = static_cast<double>(recording.firstFrame + static_cast<juce::int64>(from)) / sampleRate;
    const char* why = placement == audio_files::TakeRequest::Placement::widest   ? "the widest input range"
                      : placement == audio_files::TakeRequest::Placement::newest ? "the newest samples"
                                                                                 : "as --start asks";
    out << "window        " << std::fixed << std::setprecision(2) << start << " .. "
        << start + static_cast<double>(length) / sampleRate << " s (" << why << "), X peak " << std::setprecision(1)
        << dbfs(peakX) << " dBFS, Y peak " << dbfs(peakY) << " dBFS\n";
    if (dbfs(peakX) < quietTakeDb)
        err << "warning: the measured part of X peaks at " << juce::String(dbfs(peakX), 1) << " dBFS, more than "
            << juce::String(-quietTakeDb, 0)
            << " dB under full scale: the curve covers only the low part of the device's range; measured anyway"
            << std::endl;
}

std::string hertzText(double hz)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(hz < 10.0 ? 1 : 0) << hz << " Hz";
    return text.str();
}

// One line on the filtering found around the curve, and one more when the curve was placed.
void printFilters(std::ostream& out, const MeasureResult& result, double sampleRate)
{
    const auto& filters = result.filters;
    const double hertzPerOmega = sampleRate / (2.0 * juce::MathConstants<double>::pi);
    const double toneHz = filters.tone.omega * hertzPerOmega;
    out << "filters       ";
    if (!filters.estimated)
        out << "not estimated: the measured part is not a steady tone\n";
    else if (!filters.explained)
        out << "not compensated: the return's harmonics turn as no filtering around a static curve turns them\n";
    else if (!filters.compensate)
        out << "none found around the curve (" << juce::String(toneHz, 1) << " Hz tone)\n";
    else
    {
        std::vector<std::string> found;
        if (const auto corner = filters.beforeCorner())
            found.push_back("\u2248 " + hertzText(*corner * hertzPerOmega) + " before");
        if (const auto corner = filters.afterCorner())
            found.push_back("\u2248 " + hertzText(*corner * hertzPerOmega) + " after");
        if (found.empty())
            out << "none found besides a delay; the tone aligned by its phase";
        else
            out << "high-pass " << found.front() << (found.size() > 1 ? ", " + found.back() : std::string())
                << " the curve; compensated";
        out << " (" << juce::String(toneHz, 1) << " Hz tone)\n";
        if (result.placedAtZero)
            out << "              the return holds no DC (a coupled output): the curve is placed at f(0) = 0\n";
    }
}

analysis::MeasurementFindings findingsOf(const MeasureResult& result, const PreparedMeasurement& prepared)
{
    analysis::MeasurementFindings findings;
    findings.x = result.measuredX;
    findings.y = result.measuredY;
    findings.peakX = result.peakX;
    findings.peakY = result.peakY;
    findings.table = result.fittedTable;
    findings.method = prepared.settings.method;
    findings.reproductionErrorDb = result.reproductionErrorDb;
    // The other method's curve from the same capture, judged the same way (with the filters).
    findings.otherMethodErrorDb =
        analysis::reproductionErrorOfMethod(result.measuredX, result.measuredY, result.returnedY, result.filters,
                                            otherMethod(prepared.settings.method), prepared.settings.smoothing);
    findings.recording = &prepared.alignment;
    findings.filters = &result.filters;
    return findings;
}
} // namespace

MeasureResult measureRecording(const audio_files::Recording& recording, const MeasureSettings& settings,
                               std::ostream& log)
{
    MeasureResult result;
    result.captureLength = captureLengthSamples[static_cast<size_t>(settings.lengthIndex)];
    const auto available = std::max<juce::int64>(recording.totalFrames, static_cast<juce::int64>(recording.x.size()));
    if (available < result.captureLength)
        fail("the recording is too short: capture length " + lengthName(settings.lengthIndex) + " needs " +
             juce::String(result.captureLength) + " samples, the recording has " + juce::String(available));

    // The probe's marker or the search over the take gave the delay already.
    if (!settings.delayFromMarker && !settings.delayFound)
        result.detectedDelay = analysis::estimateDelay(recording.x, recording.y, static_cast<int>(kMaxLatencySamples));
    double latencyX = settings.latencyX;
    double latencyY = settings.latencyY;
    if (settings.autoLatency)
    {
        if (!result.detectedDelay.found)
            fail("cannot detect a delay: X or Y is silent");
        latencyX = std::max(0.0, result.detectedDelay.delay);
        latencyY = std::max(0.0, -result.detectedDelay.delay);
    }

    PluginAudioProcessor processor;
    setParameter(processor, ParameterIds::captureAlgorithm,
                 static_cast<float>(captureAlgorithmChoiceOf(settings.method)));
    setParameter(processor, ParameterIds::smoothing, static_cast<float>(settings.smoothing));
    setParameter(processor, ParameterIds::captureLength, static_cast<float>(settings.lengthIndex));
    setParameter(processor, ParameterIds::latencyX, static_cast<float>(latencyX));
    setParameter(processor, ParameterIds::latencyY, static_cast<float>(latencyY));
    result.latencyX = static_cast<double>(rawParameter(processor, ParameterIds::latencyX));
    result.latencyY = static_cast<double>(rawParameter(processor, ParameterIds::latencyY));

    const auto aligned = alignedCaptureOf(recording, processor.captureBuffer.getCapacity(), result.captureLength,
                                          result.latencyX, result.latencyY);
    const auto nx = normaliseToPeak(aligned.x);
    const auto ny = normaliseToPeak(aligned.y);
    if (nx.empty() || ny.empty())
        fail(juce::String("no estimate: ") + (nx.empty() ? "X" : "Y") + " is silent in the newest " +
             juce::String(result.captureLength) + " samples, so the curve would stay unchanged");
    result.estimatedPairs = nx.size();
    result.peakX = peakMagnitude(aligned.x);

    // On a steady tone the filtering around the curve is found and, where it matters, taken out:
    // the same estimator then measures the curve from the capture as the curve itself saw it.
    result.filters = analysis::separateFilters(aligned.x, aligned.y, delayBasisOf(settings));
    if (result.filters.compensate)
    {
        const auto curveSaw = analysis::compensateFilters(aligned.x, aligned.y, result.filters);
        result.peakY = peakMagnitude(curveSaw.y);
        result.measuredX = ScaledSamples(curveSaw.x, result.peakX).toVector();
        result.measuredY = ScaledSamples(curveSaw.y, result.peakY).toVector();
        result.returnedY = ScaledSamples(aligned.y, result.peakY).toVector();
        const auto estimate =
            estimateTransferFunction(result.measuredX, result.measuredY, settings.smoothing, settings.method);
        if (!estimate.valid)
            fail("no estimate: the compensated capture holds no usable pairs");
        result.fittedTable = estimate.smoothedTable;
        result.placedAtZero = !result.filters.returnHoldsDc;
        result.table = result.placedAtZero ? analysis::placedAtZero(result.fittedTable) : result.fittedTable;
        auto encoded = encodePreset(result.table, loadArtistName());
        if (!encoded.success)
            fail("cannot encode the preset: " + encoded.errorMessage);
        result.presetData = std::move(encoded.fileData);
    }
    else
    {
        result.peakY = peakMagnitude(aligned.y);
        result.measuredX = nx;
        result.measuredY = ny;
        result.returnedY = ny;
        result.table = tableFromProcessor(processor, recording, settings, log);
        result.fittedTable = result.table;
        processor.createPresetData(result.presetData);
        if (result.presetData.isEmpty())
            fail("the processor produced no preset data");
    }

    result.artist = loadArtistName();
    if (!settings.artist && findControlCharacter(result.artist))
        fail("the stored artist name holds a control character; give --artist NAME to replace it");
    if (settings.artist && *settings.artist != result.artist)
    {
        // The same table, encoded by the same writer with the given name.
        const auto decoded = decodePresetData(result.presetData.getData(), result.presetData.getSize());
        if (!decoded.success)
            fail("cannot read back the processor's preset data: " + decoded.errorMessage);
        auto encoded = encodePreset(decoded.decodedTable, *settings.artist);
        if (!encoded.success)
            fail("cannot encode the preset: " + encoded.errorMessage);
        result.presetData = std::move(encoded.fileData);
        result.artist = *settings.artist;
    }

    result.covered = analysis::coveredInputRange(result.measuredX);
    if (settings.method == EstimationMethod::Mean)
        result.branchGap = analysis::largestBranchGap(result.measuredX, result.measuredY);
    result.reproductionErrorDb =
        analysis::reproductionWithFiltersDb(result.fittedTable, result.measuredX, result.returnedY, result.filters);
    result.curveOnlyErrorDb = analysis::reproductionErrorDb(result.table, nx, ny);
    return result;
}

MeasureOptions measureOptionsFrom(const Arguments& arguments)
{
    MeasureOptions options;
    auto& settings = options.settings;
    auto& take = options.take;
    // auto: both methods estimate, and the one that reproduces the take better is written.
    const EstimationMethod methods[] = { EstimationMethod::Mean, EstimationMethod::Odr };
    const auto methodChoice =
        arguments.choice("--method", { "auto", methodOptionName(methods[0]), methodOptionName(methods[1]) });
    options.automaticMethod = methodChoice.value_or(0) == 0;
    settings.method = options.automaticMethod ? EstimationMethod::Mean : methods[*methodChoice - 1];
    settings.smoothing = arguments.integer("--smoothing", 1, 100).value_or(50);
    settings.lengthIndex = arguments.choice("--length", { "16k", "32k", "64k", "128k" }).value_or(2);
    settings.latencyX = arguments.number("--latency-x", 0.0, largestGivenLatency).value_or(0.0);
    settings.latencyY = arguments.number("--latency-y", 0.0, largestGivenLatency).value_or(0.0);
    options.latencyGiven = arguments.has("--latency-x") || arguments.has("--latency-y");
    if (arguments.has("--start") && arguments.has("--newest"))
        failUsage("--start pins the measured window and --newest takes the newest samples; give one or the other");

    take.windowFrames = captureLengthSamples[static_cast<size_t>(settings.lengthIndex)];
    // Counted from 0, as "channel 0 = X, channel 1 = Y" counts them.
    if (const auto channel = arguments.integer("--x-channel", 0, 255))
        take.channelX = *channel;
    if (const auto channel = arguments.integer("--y-channel", 0, 255))
    {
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
    take.marginSeconds = options.latencyGiven ? 0.0 : maxFoundDelaySeconds;
    // Room for the processor's own look-back, and for given latencies beyond its range.
    take.marginFrames = static_cast<juce::int64>(std::ceil(std::max(settings.latencyX, settings.latencyY))) +
                        (CaptureRingBuffer::defaultCapacity - take.windowFrames) + 1024;
    return options;
}

Measurement measureFiles(const juce::File& input, const juce::File* output, const MeasureOptions& options,
                         std::ostream& log)
{
    return measureTake(audio_files::readRecording(input, output, options.take, log), options, log);
}

Measurement measureTake(audio_files::Recording recording, const MeasureOptions& options, std::ostream& log)
{
    Measurement m;
    m.recording = std::move(recording);
    // A probe recording is aligned by its markers, a take by the delay found over it (unless
    // latencies are given), before it is streamed.
    m.prepared = prepareMeasurement(m.recording, options.settings, options.latencyGiven, log);
    m.result = measureRecording(m.prepared.recording, m.prepared.settings, log);
    m.findings = findingsOf(m.result, m.prepared);
    if (options.automaticMethod && m.findings.otherMethodErrorDb < m.findings.reproductionErrorDb)
    {
        m.prepared.settings.method = otherMethod(m.prepared.settings.method);
        m.result = measureRecording(m.prepared.recording, m.prepared.settings, log);
        m.findings = findingsOf(m.result, m.prepared);
    }
    auto& alignment = m.prepared.alignment;
    if (alignment.source == analysis::LatencySource::Options)
        alignment.residualDelay = m.result.latencyX - m.result.latencyY;
    // The findings point into the measurement: point them at its final place.
    m.findings.recording = &m.prepared.alignment;
    m.findings.filters = &m.result.filters;
    return m;
}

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
        reportFile = fileFromArgument(*path);
        files.check(*reportFile);
    }

    MeasureTargets targets { curveFile, plotFile, reportFile };
    measureAndReport(measureFiles(input, outputWav ? &*outputWav : nullptr, options, err), options, targets, files, out,
                     err);
    return 0;
}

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
    const auto verdict = analysis::assessDevice(measurement.findings);

    files.add(curveFile, result.presetData);
    if (plotFile)
        files.add(*plotFile, measurePicturePng(result, prepared, verdict, curveFile.getFileName(), settings.plotSize));
    if (reportFile)
    {
        const auto json = measureReportJson(result, prepared, verdict);
        files.add(*reportFile, juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()));
    }
    files.commit();

    const auto& delay = result.detectedDelay;
    out << "recording     " << recording.source << ", " << recording.totalFrames << " samples at "
        << juce::String(recording.sampleRate, recording.sampleRate == std::floor(recording.sampleRate) ? 0 : 2)
        << " Hz\n";
    out << std::fixed;
    const auto method = prepared.settings.method;
    out << "settings      " << methodDisplayName(method) << (automaticMethod ? " (auto)" : "") << ", smoothing "
        << settings.smoothing << ", capture " << lengthName(settings.lengthIndex) << " (" << result.captureLength
        << " samples), latency X " << std::setprecision(2) << result.latencyX << ", latency Y " << result.latencyY
        << "\n";
    if (!alignment.probe)
        printWindow(out, err, recording, take.placement, prepared.recording.sampleRate);
    const auto& marker = alignment.marker;
    if (alignment.source == analysis::LatencySource::Correlation && prepared.delaySearched)
    {
        const auto& found = prepared.found;
        out << "delay         " << describeDelay(found.delay) << " (found), compensated"
            << (found.inverted ? " (the device inverts polarity)" : "") << "\n";
        if (found.periodic)
            out << "              the signal repeats every " << std::setprecision(0) << found.period
                << " samples, so the delay is known only up to whole periods: the one nearest 0 was taken\n";
        else if (found.delay < -0.5)
            err << "warning: Y leads X by " << juce::String(-found.delay, 2)
                << " samples, but a device's output cannot lead its input: X and Y look swapped (X is what went "
                   "into the device, Y what came back)"
                << std::endl;
    }
    else if (prepared.delaySearched)
        err << "warning: no delay found between X and Y; measured as they are" << std::endl;
    else if (alignment.source == analysis::LatencySource::Options && alignment.shift != 0)
        out << "delay         " << describeDelay(static_cast<double>(alignment.shift) + alignment.residualDelay)
            << " (given), compensated: Y moved by " << alignment.shift << " samples, latency X " << std::setprecision(2)
            << result.latencyX << "\n";
    if (alignment.source == analysis::LatencySource::Marker)
    {
        out << "delay         " << describeDelay(marker.delay) << " (from the probe's marker "
            << (marker.marker == 0 ? "A" : "B") << "), compensated: Y moved by " << alignment.shift
            << " samples, latency X " << std::setprecision(2) << result.latencyX
            << (marker.inverted ? " (the device inverts polarity)" : "") << "\n";
    }
    else if (delay.found)
    {
        out << "delay         " << describeDelay(delay.delay) << (settings.autoLatency ? ", compensated" : "")
            << (delay.inverted ? " (the device inverts polarity)" : "") << "\n";
        if (!delay.alternatives.empty())
            out << "              the signal is periodic: delays of " << std::setprecision(2)
                << delay.alternatives.front() << (delay.alternatives.size() > 1 ? " ... " : "")
                << (delay.alternatives.size() > 1 ? juce::String(delay.alternatives.back(), 2) : juce::String())
                << " samples fit as well; the one nearest 0 was taken\n";
        if (!settings.autoLatency)
        {
            // Latency X delays X, so it compensates a Y that lags: the net shift is X minus Y.
            const double given = result.latencyX - result.latencyY;
            bool matches = std::abs(delay.delay - given) <= 0.5;
            for (double alternative : delay.alternatives)
                matches = matches || std::abs(alternative - given) <= 0.5;
            if (!matches)
            {
                // The setting that is right in total, not one to add to what was given.
                const bool yLags = delay.delay >= 0.0;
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
    if (settings.method == EstimationMethod::Mean)
    {
        if (result.branchGap.measured)
            out << "hysteresis    largest gap between rising and falling branches " << std::setprecision(6)
                << result.branchGap.gap << " of Y's peak, at x = " << std::setprecision(4) << result.branchGap.atInput
                << "\n";
        else
            out << "hysteresis    not measured: X does not both rise and fall over a common range\n";
    }
    printFilters(out, result, recording.sampleRate);
    out << "reproduction  error " << std::setprecision(1) << result.reproductionErrorDb;
    if (result.filters.compensate)
        out << " dB with the filters found, " << result.curveOnlyErrorDb
            << " dB with the curve alone (RMS(predicted Y - Y) / RMS(Y) over " << result.estimatedPairs << " pairs)\n";
    else
        out << " dB (RMS(curve(X) - Y) / RMS(Y) over " << result.estimatedPairs << " pairs)\n";
    if (verdict.isStatic)
        out << "device        static\n";
    else
        out << "device        not static: " << describeReasons(verdict).joinIntoString("; ") << "\n";
    if (automaticMethod)
        out << "method        " << methodDisplayName(method) << " written: it reproduces this recording at "
            << std::setprecision(1) << verdict.reproductionErrorDb << " dB, " << methodDisplayName(otherMethod(method))
            << " at " << verdict.otherMethodErrorDb << " dB\n";
    else if (verdict.betterMethod)
        out << "method        " << methodDisplayName(*verdict.betterMethod) << " reproduces this recording better ("
            << std::setprecision(1) << verdict.otherMethodErrorDb << " dB against " << verdict.reproductionErrorDb
            << " dB): try --method " << methodOptionName(*verdict.betterMethod) << "\n";
    for (const auto& note : describeNotes(verdict))
        out << "note          " << note << "\n";
    out << "wrote         " << curveFile.getFullPathName() << " (artist \"" << result.artist << "\")\n";
    if (plotFile)
        out << "wrote         " << plotFile->getFullPathName() << "\n";
    if (reportFile)
        out << "wrote         " << reportFile->getFullPathName() << "\n";
    out.flush();
}
} // namespace varenne_cli
