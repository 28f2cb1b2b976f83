// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/HardwareCapture.h"

#include "CliError.h"
#include "MessageLoop.h"
#include "analysis/Probe.h"
#include "devices/DuplexRecorder.h"
#include "devices/JackGraph.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

namespace varenne_cli
{
namespace
{
// Blocks that must pass with both channels in place before the probe starts.
constexpr uint64_t settleBlocks = 8;
constexpr double startTimeoutMs = 5000.0;

volatile std::sig_atomic_t interruptSignal = 0;

extern "C" void onInterrupt(int signal)
{
    interruptSignal = signal;
}

// While the device is open, SIGINT and SIGTERM only ask the take to stop, so that the device is
// closed and JACK's connections are undone before the tool exits. A lost JACK server must not
// end the tool through SIGPIPE either.
class InterruptGuard
{
public:
    InterruptGuard()
    {
        interruptSignal = 0;
        struct sigaction action
        {
        };
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInterrupt);
        sigaction(SIGTERM, &action, &previousTerminate);
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previousPipe);
    }

    ~InterruptGuard()
    {
        sigaction(SIGINT, &previousInterrupt, nullptr);
        sigaction(SIGTERM, &previousTerminate, nullptr);
        sigaction(SIGPIPE, &previousPipe, nullptr);
    }

    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static void check()
    {
        if (const int signal = interruptSignal; signal != 0)
            throw CliError(juce::String("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                               ": the device was stopped and nothing was written",
                           128 + signal);
    }

private:
    struct sigaction previousInterrupt
    {
    };
    struct sigaction previousTerminate
    {
    };
    struct sigaction previousPipe
    {
    };
};

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String rateText(double rate)
{
    return juce::String(rate, rate == std::floor(rate) ? 0 : 2) + " Hz";
}

juce::String listOf(const juce::StringArray& names)
{
    return names.isEmpty() ? juce::String("none") : names.joinIntoString(", ");
}

int countBitsBelow(const juce::BigInteger& bits, int channel)
{
    int count = 0;
    for (int i = 0; i < channel; ++i)
        count += bits[i] ? 1 : 0;
    return count;
}

// The device, its type and the recorder in the order they must go: the device is stopped and
// closed first (its callback is the recorder; JUCE's JACK device refers to its type).
struct DeviceSession
{
    std::unique_ptr<DuplexRecorder> recorder;
    std::unique_ptr<juce::AudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> device;

    DeviceSession() = default;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    ~DeviceSession() { close(); }

    void close()
    {
        if (device != nullptr)
        {
            device->stop();
            device->close();
        }
        device.reset();
        type.reset();
    }
};

std::vector<float> probeAsPlayed(double sampleRate)
{
    const auto probe = analysis::Probe(sampleRate).generate();
    std::vector<float> played(probe.size());
    std::transform(probe.begin(), probe.end(), played.begin(), [](double v) { return static_cast<float>(v); });
    return played;
}

size_t recordLength(size_t probeLength, double sampleRate)
{
    return probeLength + static_cast<size_t>(std::ceil(captureTailSeconds * sampleRate));
}

// Runs the device until `ready` holds, for at most `timeoutMs`.
void waitFor(const std::function<bool()>& ready, double timeoutMs, const juce::String& failure)
{
    if (!runMessageLoopUntil(
            [&ready]
            {
                InterruptGuard::check();
                return ready();
            },
            timeoutMs))
        fail(failure);
}

// Starts the callback and waits until blocks with both channels arrive steadily.
void startStream(DeviceSession& session, const juce::String& deviceText)
{
    session.device->start(session.recorder.get());
    auto& recorder = *session.recorder;
    waitFor([&recorder] { return recorder.completeBlocks() >= settleBlocks; }, startTimeoutMs,
            deviceText + " does not stream both channels: no audio arrived within " +
                juce::String(startTimeoutMs / 1000.0, 0) + " s");
}

// The take itself: arms the recorder and watches the stream until the recording is full.
// `check` adds the back-end's own checks; it is called often, on the message thread, and told
// when a dropout or a faltering stream is about to be reported, which its findings (a server
// that went, a connection made or broken) explain better.
void runTake(DeviceSession& session, double sampleRate, const std::function<void(bool troubled)>& check,
             std::ostream& log)
{
    auto& device = *session.device;
    auto& recorder = *session.recorder;
    const int xrunsBefore = device.getXRunCount();
    const double blockMs = 1000.0 * device.getCurrentBufferSizeSamples() / sampleRate;
    const double stallMs = std::max(1000.0, 8.0 * blockMs);
    const double seconds = static_cast<double>(recorder.length()) / sampleRate;
    const auto checkXRuns = [&device, &check, xrunsBefore]
    {
        if (device.getXRunCount() == xrunsBefore)
            return;
        check(true);
        const int xruns = device.getXRunCount() - xrunsBefore;
        fail("the take is refused: " + juce::String(xruns) + (xruns == 1 ? " dropout" : " dropouts") +
             " (xrun) during it; close other programs or use a larger buffer, then try again");
    };

    log << "playing the probe and recording the return: " << juce::String(seconds, 1) << " s" << std::endl;
    recorder.arm();
    size_t lastPosition = 0;
    double lastProgress = juce::Time::getMillisecondCounterHiRes();
    const bool finished = runMessageLoopUntil(
        [&]
        {
            InterruptGuard::check();
            check(false);
            checkXRuns();
            if (recorder.lostChannel() || recorder.stoppedEarly() || recorder.reportedError())
            {
                check(true);
                fail("the audio stream stopped during the take");
            }
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (const size_t position = recorder.framesRecorded(); position != lastPosition)
            {
                lastPosition = position;
                lastProgress = now;
            }
            else if (now - lastProgress > stallMs)
                fail("the audio stream stopped during the take: no audio for " + juce::String(stallMs / 1000.0, 1) +
                     " s");
            return recorder.isFinished();
        },
        seconds * 1000.0 + 10000.0,
        [&log, seconds](int second)
        { log << "recording: " << second << " of " << std::lround(seconds) << " s" << std::endl; });
    if (!finished)
        fail("the take did not end in time");
    checkXRuns();
}

CapturedTake takeFrom(DeviceSession& session, double sampleRate, juce::String route, juce::String input)
{
    CapturedTake take;
    const auto& recording = session.recorder->recording();
    take.recorded.assign(recording.begin(), recording.end());
    take.sampleRate = sampleRate;
    take.route = std::move(route);
    take.input = std::move(input);
    return take;
}

//==============================================================================
// JACK

std::string defaultJackDevice(const juce::StringArray& names)
{
    return (names.contains("system") || names.isEmpty() ? juce::String("system") : names[0]).toStdString();
}

// One direction of the route on JACK: the device (client) whose port is used and which port.
struct JackEnd
{
    juce::String device;
    std::optional<std::string> port; // given by --connect-*; else the channel picks it
    int channel = -1;                // 0-based, among the device's ports as JUCE lists them
    std::string target;              // the full name of the port used
};

JackEnd resolveJackEnd(const JackGraph& graph, const juce::StringArray& devices, const CaptureRequest& request,
                       bool forOutput)
{
    const auto& connect = forOutput ? request.connectOutput : request.connectInput;
    const char* option = forOutput ? "--connect-output" : "--connect-input";
    JackEnd end;
    if (connect)
    {
        const auto name = connect->toStdString();
        const auto port = graph.port(name);
        if (!port)
            fail("no JACK port " + quoted(*connect) + " (" + option + "); 'varenne-probe devices' lists them");
        if (!port->isAudio)
            fail(juce::String(option) + " " + *connect + ": not an audio port");
        if (port->isInput != forOutput)
            fail(juce::String(option) + " " + *connect + ": " +
                 (forOutput ? "the probe needs a port that receives audio (an input port)"
                            : "the return needs a port that sends audio (an output port)"));
        end.port = port->name;
        end.device = juce::String(clientOfPort(port->name));
    }
    else
        end.device = request.device.value_or(juce::String(defaultJackDevice(devices)));
    if (!devices.contains(end.device))
        fail("no JACK device " + quoted(end.device) + " with " + (forOutput ? "outputs" : "inputs") +
             " (JACK devices: " + listOf(devices) + ")");
    return end;
}

void pickJackChannel(JackEnd& end, const juce::StringArray& channels, const std::optional<int>& requested,
                     bool forOutput, const JackGraph& graph)
{
    const char* kind = forOutput ? "output" : "input";
    if (end.port)
        end.channel = channels.indexOf(juce::String(shortPortName(*end.port)));
    else
    {
        if (!requested)
            failUsage(juce::String("capture needs --") + kind + " N or --connect-" + kind + " PORT");
        end.channel = *requested - 1;
        if (end.channel >= channels.size())
            fail("JACK device " + quoted(end.device) + " has " + juce::String(channels.size()) + " " + kind +
                 (channels.size() == 1 ? "" : "s") + "; --" + kind + " " + juce::String(*requested) +
                 " is not one of them");
        end.port = (end.device + ":" + channels[end.channel]).toStdString();
        const auto port = graph.port(*end.port);
        if (!port || !port->isAudio)
            fail(juce::String(kind) + " " + juce::String(*requested) + " of JACK device " + quoted(end.device) +
                 " is " + juce::String(*end.port) + ", not an audio port");
    }
    if (end.channel < 0)
        fail("JUCE's JACK device " + quoted(end.device) + " does not list the port " + juce::String(*end.port));
    end.target = *end.port;
}

// The tool's own JACK client, which JUCE opened: the client whose ports appeared since
// `before` with JUCE's names (in_1 .., out_1 ..).
std::string findOwnClient(const JackGraph& graph, const std::vector<std::string>& before)
{
    const std::set<std::string> old(before.begin(), before.end());
    for (const auto& name : graph.portNames())
    {
        const auto port = juce::String(shortPortName(name));
        if (old.count(name) == 0 && (port.startsWith("in_") || port.startsWith("out_")))
            return clientOfPort(name);
    }
    fail("JUCE's JACK client did not register its ports");
}

using Route = std::vector<std::pair<std::string, std::string>>; // (output port, input port)

// Cuts every connection of the tool's ports but the route's and makes the route's.
void keepOnlyRoute(JackGraph& graph, const std::string& ownClient, const Route& route)
{
    for (const auto& port : graph.portNames())
    {
        if (clientOfPort(port) != ownClient)
            continue;
        for (const auto& other : graph.connections(port))
        {
            const auto isOutput = juce::String(shortPortName(port)).startsWith("out_");
            const auto pair = isOutput ? std::make_pair(port, other) : std::make_pair(other, port);
            if (std::find(route.begin(), route.end(), pair) == route.end())
                graph.disconnect(pair.first, pair.second);
        }
    }
    for (const auto& [source, destination] : route)
        if (!graph.connect(source, destination))
            fail("cannot connect JACK port " + juce::String(source) + " to " + juce::String(destination));
}

// Empty while the tool's ports hold exactly the route; else what differs.
juce::String routeChange(const JackGraph& graph, const std::string& ownClient, const Route& route)
{
    for (const auto& [source, destination] : route)
    {
        const auto connected = graph.connections(source);
        if (std::find(connected.begin(), connected.end(), destination) == connected.end())
            return "the connection from " + juce::String(source) + " to " + juce::String(destination) + " was broken";
    }
    for (const auto& port : graph.portNames())
        if (clientOfPort(port) == ownClient)
            for (const auto& other : graph.connections(port))
                if (std::none_of(route.begin(), route.end(),
                                 [&](const auto& pair) {
                                     return (pair.first == port && pair.second == other) ||
                                            (pair.first == other && pair.second == port);
                                 }))
                    return "something connected " + juce::String(other) + " to " + juce::String(port);
    return {};
}

CapturedTake captureOnJack(const CaptureRequest& request, std::ostream& log)
{
    const auto graph = JackGraph::open();
    if (graph == nullptr)
        fail("no JACK server is running (server " + quoted(jackServerName()) + "); start one, or use --api alsa");
    const double sampleRate = graph->sampleRate();
    if (request.rate && *request.rate != sampleRate)
        fail("the JACK server runs at " + rateText(sampleRate) + ", not at " + rateText(*request.rate) +
             ": leave --rate out, or restart the server at that rate");

    DeviceSession session;
    session.type = createAudioDeviceType(AudioApi::jack);
    session.type->scanForDevices();
    auto output = resolveJackEnd(*graph, session.type->getDeviceNames(false), request, true);
    auto input = resolveJackEnd(*graph, session.type->getDeviceNames(true), request, false);

    const auto portsBefore = graph->portNames();
    session.device.reset(session.type->createDevice(output.device, input.device));
    if (session.device == nullptr)
        fail("cannot create JUCE's JACK device for " + quoted(output.device) + " and " + quoted(input.device));
    pickJackChannel(output, session.device->getOutputChannelNames(), request.output, true, *graph);
    pickJackChannel(input, session.device->getInputChannelNames(), request.input, false, *graph);
    const auto ownClient = findOwnClient(*graph, portsBefore);
    const auto ownOutput = ownClient + ":out_" + std::to_string(output.channel + 1);
    const auto ownInput = ownClient + ":in_" + std::to_string(input.channel + 1);
    const Route route { { ownOutput, output.target }, { input.target, ownInput } };

    const int outputChannel = output.channel;
    const int inputChannel = input.channel;
    const auto played = probeAsPlayed(sampleRate);
    session.recorder = std::make_unique<DuplexRecorder>(
        played, recordLength(played.size(), sampleRate),
        // JUCE's JACK device hands the callback the connected ports only, in channel order.
        [outputChannel, inputChannel](juce::AudioIODevice& device)
        {
            const auto in = device.getActiveInputChannels();
            const auto out = device.getActiveOutputChannels();
            return std::make_pair(in[inputChannel] ? countBitsBelow(in, inputChannel) : -1,
                                  out[outputChannel] ? countBitsBelow(out, outputChannel) : -1);
        });

    juce::BigInteger inputs;
    juce::BigInteger outputs;
    inputs.setBit(inputChannel);
    outputs.setBit(outputChannel);
    // JUCE connects the chosen channels to the device's ports as it opens; anything else that
    // joins the tool's ports (a session manager connecting new ports, say) is cut.
    const auto error = session.device->open(inputs, outputs, sampleRate, 0);
    if (error.isNotEmpty())
        fail("cannot open JACK device " + quoted(output.device) + ": " + error);
    keepOnlyRoute(*graph, ownClient, route);
    for (const auto& source : graph->connections(output.target))
        if (source != ownOutput)
            log << "warning: " << output.target << " also receives " << source << "; its signal is added to the probe"
                << std::endl;

    const auto deviceText = "JACK device " + quoted(output.device);
    log << "capture: JACK server " << quoted(jackServerName()) << " at " << rateText(sampleRate) << ", "
        << graph->bufferSize() << " samples per block; the probe goes from " << ownOutput << " to " << output.target
        << ", the return from " << input.target << " to " << ownInput << std::endl;
    startStream(session, deviceText);
    if (const auto change = routeChange(*graph, ownClient, route); change.isNotEmpty())
        fail(change + " as the device started");

    // The server counts its cycles' frames: the callback must have seen every one of them.
    const auto period = static_cast<uint32_t>(graph->bufferSize());
    const uint32_t framesAtStart = graph->lastFrameTime();
    const uint64_t seenAtStart = session.recorder->framesSeen();
    double lastRouteCheck = 0.0;
    const auto checkJack = [&](bool troubled)
    {
        // libjack may tell this client of a lost server a moment after JUCE's.
        for (int wait = 0; troubled && wait < 25 && !graph->serverStopped(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (graph->serverStopped())
            fail("the JACK server stopped during the take");
        // The route is looked at every 50 ms, and at once in trouble.
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastRouteCheck < 50.0 && !troubled)
            return;
        lastRouteCheck = now;
        if (const auto change = routeChange(*graph, ownClient, route); change.isNotEmpty())
            fail(change + " during the take");
    };
    runTake(session, sampleRate, checkJack, log);
    const uint32_t serverFrames = graph->lastFrameTime() - framesAtStart;
    const uint64_t callbackFrames = session.recorder->framesSeen() - seenAtStart;
    if (static_cast<double>(serverFrames) - static_cast<double>(callbackFrames) > 2.0 * period)
        fail("the take is refused: the JACK server ran " + juce::String(serverFrames) +
             " frames during it but the tool was called for " + juce::String(static_cast<juce::int64>(callbackFrames)) +
             " (a gap in the stream)");

    auto take = takeFrom(
        session, sampleRate,
        "the probe to " + juce::String(output.target) + ", its return from " + juce::String(input.target) + " (JACK)",
        request.connectInput ? "JACK port " + juce::String(input.target)
                             : "input " + juce::String(inputChannel + 1) + " (" + juce::String(input.target) +
                                   ") of JACK device " + quoted(input.device));
    take.played.assign(played.begin(), played.end());
    session.close();
    return take;
}

//==============================================================================
// ALSA

CapturedTake captureOnAlsa(const CaptureRequest& request, bool chosenForNoJack, std::ostream& log)
{
    if (request.connectOutput || request.connectInput)
        failUsage("--connect-output and --connect-input name JACK ports; on ALSA give --output N and --input N");
    if (!request.output || !request.input)
        failUsage("on ALSA capture needs --output N and --input N");
    DeviceSession session;
    session.type = createAudioDeviceType(AudioApi::alsa);
    session.type->scanForDevices();
    const auto outputNames = session.type->getDeviceNames(false);
    const auto inputNames = session.type->getDeviceNames(true);
    if (outputNames.isEmpty() && inputNames.isEmpty())
        fail(juce::String("no ALSA device found: this machine has no sound card that ALSA can open") +
             (chosenForNoJack ? ", and no JACK server is running" : ""));
    const auto name = request.device.value_or(outputNames[std::max(0, session.type->getDefaultDeviceIndex(false))]);
    if (!outputNames.contains(name) || !inputNames.contains(name))
        fail("no ALSA device " + quoted(name) + " with both outputs and inputs (outputs: " + listOf(outputNames) +
             "; inputs: " + listOf(inputNames) + ")");
    session.device.reset(session.type->createDevice(name, name));
    if (session.device == nullptr)
        fail("cannot create JUCE's ALSA device " + quoted(name));

    const auto deviceText = "ALSA device " + quoted(name);
    const int outputChannel = *request.output - 1;
    const int inputChannel = *request.input - 1;
    const auto outputs = session.device->getOutputChannelNames().size();
    const auto inputs = session.device->getInputChannelNames().size();
    if (outputChannel >= outputs)
        fail(deviceText + " has " + juce::String(outputs) + " outputs; --output " + juce::String(*request.output) +
             " is not one of them");
    if (inputChannel >= inputs)
        fail(deviceText + " has " + juce::String(inputs) + " inputs; --input " + juce::String(*request.input) +
             " is not one of them");

    const auto rates = session.device->getAvailableSampleRates();
    juce::StringArray rateNames;
    for (const auto r : rates)
        rateNames.add(juce::String(r, 0));
    double sampleRate = 0.0;
    if (request.rate)
    {
        if (!rates.contains(*request.rate))
            fail(deviceText + " does not run at " + rateText(*request.rate) + " (it runs at " + listOf(rateNames) +
                 " Hz)");
        sampleRate = *request.rate;
    }
    else if (rates.contains(48000.0))
        sampleRate = 48000.0;
    else if (!rates.isEmpty())
        sampleRate = rates[0];
    else
        fail(deviceText + " offers no sample rate");

    const auto played = probeAsPlayed(sampleRate);
    session.recorder = std::make_unique<DuplexRecorder>(
        played, recordLength(played.size(), sampleRate),
        // JUCE's ALSA device hands the callback the requested input only, and the outputs it
        // opened (a device may need more than the one asked for) in channel order.
        [outputChannel](juce::AudioIODevice& device)
        {
            const auto out = device.getActiveOutputChannels();
            return std::make_pair(0, out[outputChannel] ? countBitsBelow(out, outputChannel) : -1);
        });

    juce::BigInteger inputBits;
    juce::BigInteger outputBits;
    inputBits.setBit(inputChannel);
    outputBits.setBit(outputChannel);
    const auto error = session.device->open(inputBits, outputBits, sampleRate, session.device->getDefaultBufferSize());
    if (error.isNotEmpty())
        fail("cannot open " + deviceText + ": " + error);
    if (session.device->getCurrentSampleRate() != sampleRate)
        fail(deviceText + " opened at " + rateText(session.device->getCurrentSampleRate()) + " instead of " +
             rateText(sampleRate));

    log << "capture: " << deviceText << " at " << rateText(sampleRate) << ", "
        << session.device->getCurrentBufferSizeSamples() << " samples per block; the probe on output "
        << outputChannel + 1 << ", the return from input " << inputChannel + 1 << std::endl;
    startStream(session, deviceText);
    runTake(
        session, sampleRate, [](bool) {}, log);
    auto take = takeFrom(session, sampleRate,
                         "the probe on output " + juce::String(outputChannel + 1) + ", its return from input " +
                             juce::String(inputChannel + 1) + " of " + deviceText,
                         "input " + juce::String(inputChannel + 1) + " of " + deviceText);
    take.played.assign(played.begin(), played.end());
    session.close();
    return take;
}
} // namespace

const char* audioApiName(AudioApi api)
{
    return api == AudioApi::jack ? "JACK" : "ALSA";
}

std::unique_ptr<juce::AudioIODeviceType> createAudioDeviceType(AudioApi api)
{
    std::unique_ptr<juce::AudioIODeviceType> type(api == AudioApi::jack
                                                      ? juce::AudioIODeviceType::createAudioIODeviceType_JACK()
                                                      : juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    if (type == nullptr)
        fail(juce::String("this build of the tool has no ") + audioApiName(api) + " support");
    return type;
}

bool jackServerRuns()
{
    return JackGraph::open() != nullptr;
}

juce::String jackServerName()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? juce::String::fromUTF8(name) : juce::String("default");
}

CapturedTake captureProbeReturn(const CaptureRequest& request, std::ostream& log)
{
    // Installed before any device is opened and removed after the last is closed.
    const InterruptGuard interrupts;
    const bool jack = request.api ? *request.api == AudioApi::jack
                                  : request.connectOutput || request.connectInput || jackServerRuns();
    auto take = jack ? captureOnJack(request, log) : captureOnAlsa(request, !request.api, log);
    // A signal that came as the take ended still means: write nothing.
    InterruptGuard::check();
    return take;
}
} // namespace varenne_cli
