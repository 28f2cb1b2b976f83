// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/CaptureCommand.h"

#include "Arguments.h"
#include "CliError.h"
#include "ProbeLevel.h"
#include "analysis/LevelComparison.h"
#include "measurement/MeasurePrintout.h"
#include "measurement/ReturnLevelCheck.h"
#include "measurement/VerdictText.h"
#include "analysis/Probe.h"
#include "audio_files/FloatWav.h"
#include "audio_files/OutputFiles.h"
#include "audio_files/RecordingReader.h"
#include "devices/AudioApi.h"
#include "devices/HardwareCapture.h"
#include "devices/JackGraph.h"
#include "devices/JackServer.h"

#include <cmath>

namespace varenne_cli
{
// Runs the capture and devices subcommands. runCaptureCommand turns the options into one
// CaptureRequest and a list of levels, checks all targets, records one take per level, and then
// measures the takes as if they were recordings read from files. The vectors of levels, targets,
// kept recordings, takes and measurements share one index. Output files gather in a single
// OutputFiles that is committed after the last measurement, and results are printed after that.
// runDevicesCommand lists each back-end's devices with the channel numbers that the capture
// options take.
const char* const captureHelp =
    R"(usage: varenne-probe capture [--api jack|alsa] [--device NAME] --play-to N --record-from N [--rate HZ]
                             [--level DBFS | --levels A,B,..] -o CURVE.tfunc [--report R.json]
                             [--plot P.png] [--keep-recording RETURN.wav]

Measures a hardware device with one command: plays the probe signal of 'varenne-probe signal'
on an output of the audio interface, records the device's return on an input in the same
full-duplex stream, sample for sample, and measures it exactly as

  varenne-probe measure PROBE.wav --output-wav RETURN.wav -o CURVE.tfunc

does: the same engine, filters over the band, verdict, validation on the probe's held-out
noise, report and printed results. The take lasts the probe's 10.5 s
and 1 s more; a line on stderr each second tells how far it is.

  --api jack|alsa         the audio back-end (default: JACK when a JACK server runs, else ALSA)
  --device NAME           a device as 'varenne-probe devices' lists it (default: JACK's
                          "system", the physical ports; ALSA's default device)
  --play-to N             the interface's output channel that plays the probe into the
                          device under test, from 1 (also --output N)
  --record-from N         the interface's input channel that records the device's return,
                          from 1 (also --input N)
  --rate HZ               the sample rate, which the device must run at (default: the JACK
                          server's rate; on ALSA 48000 where the device offers it)
  --level DBFS            the peak of the probe's tone, -60 .. 0 (default -1); the whole
                          probe is scaled, and the measurement reads the level back from it
  --levels A,B,..         measure at each of these levels in turn (one take each, measured as
                          one level is) and tell how the curve changes with the level; each
                          file given is written once per level, named after it: -o c.tfunc
                          at -12 dBFS writes c-at-12dBFS.tfunc
  -o CURVE.tfunc          the preset file to write
  --report R.json         also write what was measured and the verdict as a JSON object,
                          with the levels and the clone that apply --report plays
  --plot P.png            also draw the curve over the measured X/Y pairs
  --keep-recording RETURN.wav
                          also keep the return as a mono 32-bit float WAV; measuring it with
                          the probe of 'varenne-probe signal --rate HZ' repeats the measurement
  --connect-output PORT   JACK: send the probe to this port instead of --play-to N
  --connect-input PORT    JACK: record this port instead of --record-from N
                          (a full name, client:port; with --device, a port of that
                          device by its short name too)

--play-to and --record-from count the device's audio ports only, as 'varenne-probe
devices' numbers them; its MIDI ports have no number.

With --levels, after each level's results, a line per level sums it up and a last line gives
the largest difference between the levels' curves, each taken in full-scale units over the
input all levels cover, as a fraction of the output's peak there: a static device's curves
agree within 0.1 (generated static devices at -24 to 0 dBFS: at most 0.046; a compressor
0.70), a curve that changes more changes with the level. No file is written unless every take succeeds.

On JACK the tool's ports are connected to the device's ports (or to the ports given) and to
nothing else while it runs; everything it connected is gone when it ends.

The take is refused, with one line saying what to change and no file written, when the
return clips (a peak at -0.1 dBFS or above, or identical samples in a row near full scale),
when nothing comes back, when a dropout (xrun) or a gap in the stream happens, when the stream
stops or a JACK connection is broken during the take, and when the device does not run at
the rate asked for. A quiet return is measured as measure measures it: the verdict judges each
finding against the noise of the probe's lead-in silence and names what that noise explains a
recording limit, with the peak to record the return at. Ctrl-C (SIGINT) or SIGTERM stops the device, writes nothing and exits
with 130 or 143.
)";

// The numbering and the "not audio:" part described here are produced by numbered(), so a change
// to either belongs in both places.
const char* const devicesHelp = R"(usage: varenne-probe devices [--api jack|alsa]

Lists the audio devices that 'varenne-probe capture' plays and records through, as JUCE's
JACK and ALSA back-ends see them, with their audio outputs and inputs numbered as --play-to
and --record-from count them; ports that carry no audio (MIDI) follow after "not audio:",
without a number. On JACK (which PipeWire desktops serve too) a device is a client of the
server: "system" holds the interface's physical ports. Says so when no JACK server runs or
ALSA finds no sound card.

  --api jack|alsa   list this back-end only
)";

namespace
{
std::optional<AudioApi> apiOption(const Arguments& arguments)
{
    // choice gives the position in the list, so the order of the two names is tied to the
    // comparison with 0 below. Without the option the result is empty, which capture passes on in
    // its request and devices takes as both back-ends.
    if (const auto choice = arguments.choice("--api", { "jack", "alsa" }))
        return *choice == 0 ? AudioApi::jack : AudioApi::alsa;
    return std::nullopt;
}

// The audio channels numbered from 1 as --play-to and --record-from count them; ports that carry
// no audio (MIDI) after them, without a number.
juce::String numbered(const juce::StringArray& names, const std::function<bool(const juce::String&)>& isAudio)
{
    // Ports are split before they are counted, so a MIDI port between two audio ports takes no
    // number: capture_1, midi, capture_2 gives "1 capture_1, 2 capture_2; not audio: midi".
    juce::StringArray audio;
    juce::StringArray others;
    for (const auto& name : names)
        (isAudio(name) ? audio : others).add(name);
    juce::String text;
    // Channels with no names of their own (ALSA's "channel 1" ..) as a range.
    bool plain = true;
    // Each name must match its own position. "channel 1" and "channel 2" print as "1 .. 2", while
    // a single name that differs brings back the full list.
    for (int i = 0; i < audio.size(); ++i)
        plain = plain && audio[i] == "channel " + juce::String(i + 1);
    // The empty list is tested first because `plain` stays true when there is nothing to compare,
    // and the range would then read "1 .. 0".
    if (audio.isEmpty())
        text = "none";
    else if (plain)
        text = audio.size() == 1 ? juce::String("1") : "1 .. " + juce::String(audio.size());
    else
    {
        juce::StringArray items;
        for (int i = 0; i < audio.size(); ++i)
            items.add(juce::String(i + 1) + " " + audio[i]);
        text = items.joinIntoString(", ");
    }
    if (!others.isEmpty())
        text << "; not audio: " << others.joinIntoString(", ");
    return text;
}

// A listed device's name and its numbered outputs and inputs.
void printDevice(std::ostream& out, const juce::String& name, juce::AudioIODevice& device,
                 const std::function<bool(const juce::String&)>& isAudio)
{
    // The same isAudio test serves both directions, so it has to know the names of outputs as well
    // as inputs.
    out << "  " << name << "\n";
    out << "    outputs: " << numbered(device.getOutputChannelNames(), isAudio) << "\n";
    out << "    inputs:  " << numbered(device.getInputChannelNames(), isAudio) << "\n";
}

// Every device the back-end lists, with outputs, inputs or both, once each.
juce::StringArray scannedDeviceNames(juce::AudioIODeviceType& type)
{
    // JUCE needs the scan before a device type can be asked for its names.
    type.scanForDevices();
    // The flag of getDeviceNames picks the direction, false for outputs and true for inputs. A
    // device with both appears in both lists, hence the removal of duplicates, which here respects
    // upper and lower case.
    juce::StringArray names(type.getDeviceNames(false));
    names.addArray(type.getDeviceNames(true));
    names.removeDuplicates(false);
    return names;
}

// The listed device with its outputs and inputs, whichever it has.
std::unique_ptr<juce::AudioIODevice> createListedDevice(juce::AudioIODeviceType& type, const juce::String& name)
{
    // A direction the device lacks is passed to createDevice as an empty name, so a device that
    // only records or only plays can still be created and listed.
    const bool hasOutputs = type.getDeviceNames(false).contains(name);
    const bool hasInputs = type.getDeviceNames(true).contains(name);
    // createDevice hands ownership to the caller and can return null, so both listing functions
    // test the result before they use it.
    return std::unique_ptr<juce::AudioIODevice>(
        type.createDevice(hasOutputs ? name : juce::String(), hasInputs ? name : juce::String()));
}

void listJack(std::ostream& out)
{
    const auto graph = JackGraph::open();
    // A server that is not running is reported as part of the listing and not as an error, so the
    // command goes on to ALSA when both back-ends were asked for.
    if (graph == nullptr)
    {
        out << "JACK\n  no server running (server \"" << jackServerName()
            << "\"): start JACK, or a PipeWire session with its JACK support, to list its devices\n";
        return;
    }
    out << "JACK (server \"" << jackServerName() << "\", " << graph->sampleRate() << " Hz, " << graph->bufferSize()
        << " samples per block)\n";
    const auto type = createAudioDeviceType(AudioApi::jack);
    // The names come from JUCE's scan, while the graph opened above tells which of their ports
    // carry audio.
    const auto names = scannedDeviceNames(*type);
    if (names.isEmpty())
        out << "  no devices: the server has no ports\n";
    for (const auto& name : names)
    {
        const auto device = createListedDevice(*type, name);
        if (device == nullptr)
            continue;
        // The graph knows a port by its full name, client:port, so the device name is put in
        // front, as in system:capture_1. A port the graph does not find counts as audio and keeps
        // its number.
        const auto isAudio = [&graph, &name](const juce::String& channel)
        {
            const auto port = graph->port((name + ":" + channel).toStdString());
            return !port || port->isAudio;
        };
        printDevice(out, name, *device, isAudio);
    }
}

void listAlsa(std::ostream& out)
{
    out << "ALSA\n";
    const auto type = createAudioDeviceType(AudioApi::alsa);
    const auto names = scannedDeviceNames(*type);
    if (names.isEmpty())
        out << "  no devices: this machine has no sound card that ALSA can open\n";
    for (const auto& name : names)
    {
        const auto device = createListedDevice(*type, name);
        if (device == nullptr)
            continue;
        // The rates are gathered from the device without opening it, and a device that offers none
        // prints "none".
        juce::StringArray rates;
        for (const auto rate : device->getAvailableSampleRates())
            rates.add(juce::String(rate, 0));
        // No channel is filtered out here, so on ALSA the numbers follow JUCE's channel list
        // directly.
        printDevice(out, name, *device, [](const juce::String&) { return true; });
        out << "    rates:   " << (rates.isEmpty() ? juce::String("none") : rates.joinIntoString(", ")) << " Hz\n";
    }
}

// One direction of the route: a channel or, on JACK, a port.
// A channel of the interface, by the option's name or the older one it replaces (the device's
// "output" and "input" read as the device under test's, which they are not).
std::optional<int> channelOption(const Arguments& arguments, const char* name, const char* synonym)
{
    // Both names at once are refused even when their numbers agree, so neither has to take
    // precedence over the other.
    if (arguments.has(name) && arguments.has(synonym))
        failUsage(juce::String("give ") + name + " N or " + synonym + " N, not both: they name the same channel");
    // The option is read under the name that was used. With neither given the plain name is looked
    // up, which leaves the channel unset for a route that names a JACK port instead.
    return arguments.integer(arguments.has(synonym) ? synonym : name, 1, 1024);
}

// One line per level and how the curves change between them.
void printLevelComparison(const std::vector<Measurement>& measurements, const std::vector<double>& levels,
                          const std::vector<MeasureTargets>& targets, std::ostream& out)
{
    // One entry per level, in the order the levels were given; it is filled while the summary
    // lines are printed and compared once it is complete.
    std::vector<analysis::LevelCurve> curves;
    for (size_t i = 0; i < measurements.size(); ++i)
    {
        const auto& m = measurements[i];
        const auto& verdict = m.verdict;
        // A peak of 0.5 prints as -6.0 dBFS. Zero is put in words below because its logarithm is
        // not finite.
        const double yPeak = m.result.capture.returnedPeakY;
        out << "level         " << levelText(levels[i]) << ": " << verdictSummary(verdict) << ", reproduction "
            << juce::String(verdict.reproductionErrorDb, 1) << " dB, return peak "
            << (yPeak > 0.0 ? juce::String(20.0 * std::log10(yPeak), 1) + " dBFS" : juce::String("zero")) << ", "
            << targets[i].curve.getFileName() << "\n";
        // The tone's RMS is read from the aligned Y at the offset where the probe was placed, and
        // needs the probe's layout to find the tone. Without a probe it is passed on as 0.
        const auto& aligned = m.prepared.alignment;
        const double rms = aligned.probe ? analysis::settledToneRms(aligned.probe->layout(), aligned.y,
                                                                     aligned.probeOffset)
                                         : 0.0;
        // The entry holds a pointer to the measurement's table, not a copy, so `measurements` must
        // stay unchanged until the comparison below is done.
        curves.push_back({ levels[i], &m.result.table(), m.result.capture.peakX, rms, m.result.covered });
    }
    const auto comparison = analysis::compareLevelCurves(curves);
    // Curves that share no input range cannot be compared. That is reported as a line of the
    // results and does not fail the command, whose files are already written by now.
    if (!comparison.compared)
    {
        out << "level change  not measured: the levels' curves share no input range\n";
        return;
    }
    // The difference, the input where it occurs and the shared range are printed beside the
    // tolerance, so a reader can see how close the verdict was.
    out << "level change  the curves differ by at most " << juce::String(comparison.largestDifference, 4)
        << " of the output's peak (at " << juce::String(comparison.atInput, 3)
        << " of full scale) over the input all levels cover (" << juce::String(comparison.sharedLowest, 3) << " .. "
        << juce::String(comparison.sharedHighest, 3) << " of full scale): "
        << (comparison.agree() ? "they agree, as a static device's curves do"
                               : "the curve changes with the level, as no static device's does")
        << " (tolerance " << juce::String(analysis::LevelComparison::agreement, 3) << ")\n";
}

void requireOneOf(const Arguments& arguments, const char* channelName, const char* synonym, const char* portOption)
{
    // Either name of the channel counts here. Giving both passes this test and is refused later by
    // channelOption.
    const bool channel = arguments.has(channelName) || arguments.has(synonym);
    if (channel && arguments.has(portOption))
        failUsage(juce::String("give ") + channelName + " N or " + portOption + " PORT, not both");
    // The route needs a channel or a port for each direction, so the caller runs this once for
    // playing and once for recording.
    if (!channel && !arguments.has(portOption))
        failUsage(juce::String("capture needs ") + channelName + " N (or, on JACK, " + portOption + " PORT)");
}
} // namespace

int runCaptureCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const Arguments arguments(args, { { "--help", false },
                                      { "-h", false },
                                      { "--api" },
                                      { "--device" },
                                      { "--play-to" },
                                      { "--record-from" },
                                      { "--output" },
                                      { "--input" },
                                      { "--rate" },
                                      { "-o" },
                                      { "--report" },
                                      { "--plot" },
                                      { "--keep-recording" },
                                      { "--connect-output" },
                                      { "--connect-input" },
                                      { "--level" },
                                      { "--levels" } });
    // Help comes before the checks for required options, so `capture --help` works with nothing
    // else on the line.
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << captureHelp;
        return 0;
    }
    if (!arguments.positionals().isEmpty())
        failUsage("capture takes no positional arguments (see varenne-probe capture --help)");
    if (!arguments.has("-o"))
        failUsage("capture needs -o CURVE.tfunc");
    requireOneOf(arguments, "--play-to", "--output", "--connect-output");
    requireOneOf(arguments, "--record-from", "--input", "--connect-input");

    CaptureRequest request;
    // Left empty when --api is missing; the choice of a back-end is then up to captureProbeReturn.
    request.api = apiOption(arguments);
    request.device = arguments.value("--device");
    request.output = channelOption(arguments, "--play-to", "--output");
    request.input = channelOption(arguments, "--record-from", "--input");
    // A rate is optional too, so the code below takes the rate from the finished take and not from
    // the request.
    request.rate = arguments.number("--rate", 8000.0, 384000.0);
    request.connectOutput = arguments.value("--connect-output");
    request.connectInput = arguments.value("--connect-input");
    // This stops only an explicit --api alsa. Without --api the back-end is not known yet, so port
    // names pass this point.
    if (request.api == AudioApi::alsa && (request.connectOutput || request.connectInput))
        failUsage("--connect-output and --connect-input name JACK ports; on ALSA give --play-to N and --record-from N");
    if (arguments.has("--level") && arguments.has("--levels"))
        failUsage("give --level DBFS or --levels A,B,.., not both");
    auto levels = probeLevelsOption(arguments);
    // Has to be decided before the single level is added below: after that the list is never
    // empty, and a plain --level run would look like a list.
    const bool severalLevels = !levels.empty();
    if (!severalLevels)
        levels.push_back(probeLevelOption(arguments));

    // Every target is checked before the first take, and nothing is written unless all succeeds.
    // Several levels each get their own files, named after the level.
    audio_files::OutputFiles files;
    // A single level keeps the file name as it was given. With several, -o c.tfunc at -12 becomes
    // c-at-12dBFS.tfunc, which gives each level its own target.
    const auto atLevel = [severalLevels](const juce::File& file, double level)
    { return severalLevels ? fileAtLevel(file, level) : file; };
    // Sized up front so that entry i belongs to level i. An optional file that was not asked for
    // stays empty and is skipped when files are added and printed.
    std::vector<MeasureTargets> targets(levels.size());
    std::vector<std::optional<juce::File>> keptRecordings(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // The value of -o can be read without a test because its absence was refused above.
        targets[i].curve = atLevel(fileFromArgument(*arguments.value("-o")), levels[i]);
        files.check(targets[i].curve);
        if (const auto path = arguments.value("--plot"))
        {
            targets[i].plot = atLevel(fileFromArgument(*path), levels[i]);
            files.check(*targets[i].plot);
        }
        if (const auto path = arguments.value("--report"))
        {
            targets[i].report = atLevel(fileFromArgument(*path), levels[i]);
            files.check(*targets[i].report);
        }
        if (const auto path = arguments.value("--keep-recording"))
        {
            keptRecordings[i] = atLevel(fileFromArgument(*path), levels[i]);
            files.check(*keptRecordings[i]);
        }
    }

    // One take per level, each refused on its own before anything is measured.
    std::vector<CapturedTake> takes;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // The same request serves all takes and only its level changes, so the device, the route
        // and the requested rate are the same for each.
        request.levelDbfs = levels[i];
        // Progress goes to err, which keeps out for the results.
        if (severalLevels)
            err << "capture: the probe at " << levelText(levels[i]) << " (" << i + 1 << " of " << levels.size()
                << ")" << std::endl;
        auto take = captureProbeReturn(request, err);
        // Built from the rate the take ran at. It must be the same edition that is attached to the
        // recording below, or the level check and the measurement would look for different
        // signals.
        const analysis::Probe probe(take.sampleRate, analysis::newestProbeEdition);
        // Checked right after each take, so a bad return at the second of three levels ends the
        // command before the third is played and before anything is measured or written.
        checkReturnLevel(analysis::measureReturnLevel(probe, take.recorded), take.sampleRate, take.input);
        takes.push_back(std::move(take));
    }

    MeasureOptions options;
    std::vector<Measurement> measurements;
    for (size_t i = 0; i < takes.size(); ++i)
    {
        // Held as a plain reference because the samples are moved out of the take below, not
        // copied.
        auto& take = takes[i];
        // Has to come before the move of take.recorded further down, which would leave nothing to
        // encode. The file is only queued here and is written with the others.
        if (keptRecordings[i])
            files.add(*keptRecordings[i], audio_files::encodeFloatWav({ take.recorded }, take.sampleRate));
        // X is the probe as it was played, Y the return: what `measure` reads from the probe's
        // file and the kept recording.
        audio_files::Recording recording;
        recording.probe = analysis::Probe(take.sampleRate, analysis::newestProbeEdition);
        recording.sampleRate = take.sampleRate;
        // Both lengths must be read before the two moves below empty the vectors. The longer one
        // counts, so a return of 504000 samples against a probe of 480000 gives 504000.
        recording.totalFrames = static_cast<juce::int64>(std::max(take.played.size(), take.recorded.size()));
        recording.source = take.route;
        recording.x = std::move(take.played);
        recording.y = std::move(take.recorded);
        // measureTake takes over the recording, and its warnings go to err. A failure here still
        // leaves no file written, since the commit comes after the loop.
        measurements.push_back(measureTake(std::move(recording), options, err));
        // Adds to the shared set right after the measurement is stored, so back() is the one for
        // level i.
        addMeasurementFiles(measurements.back(), options, targets[i], files);
    }
    // The single commit for all levels. Moving it into the loop would leave the files of earlier
    // levels behind when a later one fails.
    files.commit();

    // Printed after the commit, so a line saying that a file was written appears only once commit
    // has returned.
    for (size_t i = 0; i < measurements.size(); ++i)
    {
        printMeasurement(measurements[i], options, targets[i], out, err);
        if (keptRecordings[i])
            out << "wrote         " << keptRecordings[i]->getFullPathName()
                << " (the return, mono 32-bit float)\n";
    }
    // Comes after the details of each level, and only for a list, since a single curve has nothing
    // to be compared with.
    if (severalLevels)
        printLevelComparison(measurements, levels, targets, out);
    out.flush();
    return 0;
}

int runDevicesCommand(const juce::StringArray& args, std::ostream& out, std::ostream&)
{
    const Arguments arguments(args, { { "--help", false }, { "-h", false }, { "--api" } });
    if (arguments.has("--help") || arguments.has("-h"))
    {
        out << devicesHelp;
        return 0;
    }
    if (!arguments.positionals().isEmpty())
        failUsage("devices takes no positional arguments (see varenne-probe devices --help)");
    // Without --api both tests below hold, and JACK is listed before ALSA.
    const auto api = apiOption(arguments);
    if (!api || *api == AudioApi::jack)
        listJack(out);
    if (!api || *api == AudioApi::alsa)
        listAlsa(out);
    out.flush();
    return 0;
}
} // namespace varenne_cli
