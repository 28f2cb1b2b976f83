// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/JackCapture.h"

#include "CliError.h"
#include "devices/CaptureMessages.h"
#include "devices/DuplexTake.h"
#include "devices/JackGraph.h"
#include "devices/JackRoute.h"
#include "devices/JackServer.h"

#include <chrono>
#include <thread>

namespace varenne_cli
{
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
    if (request.device && output.device != *request.device && input.device != *request.device)
        fail("--device " + *request.device + " is the client of neither end: --connect-output " +
             juce::String(*output.port) + " and --connect-input " +
             juce::String(*input.port) + " belong to other JACK devices");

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
    const auto played = probeAsPlayed(sampleRate, request.levelDbfs);
    session.recorder = std::make_unique<DuplexRecorder>(
        played, recordLength(played.size(), sampleRate),
        // JUCE's JACK device hands the callback the connected ports only, in channel order.
        [outputChannel, inputChannel](juce::AudioIODevice& device)
        {
            return std::make_pair(slotAmongActive(device.getActiveInputChannels(), inputChannel),
                                  slotAmongActive(device.getActiveOutputChannels(), outputChannel));
        },
        // The server's frame time, which the tool's graph client reads without locks.
        [clock = graph.get()] { return clock->lastFrameTime(); });

    juce::BigInteger inputs;
    juce::BigInteger outputs;
    inputs.setBit(inputChannel);
    outputs.setBit(outputChannel);
    // JUCE connects the chosen channels to the device's ports as it opens (a port named with
    // --connect-* is one of its device's channels); anything else that joins the tool's ports (a
    // session manager connecting new ports, say) is cut.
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
    // The server counts its cycles' frames: from the block the probe started in to the one that
    // filled the recording, the callback must have been called for every cycle (a whole one
    // missed is a gap in what was played and recorded).
    const auto start = *session.recorder->takeStart();
    const auto end = *session.recorder->takeEnd();
    const uint32_t serverFrames = end.clock - start.clock;
    const uint64_t callbackFrames = end.framesSeen - start.framesSeen;
    if (serverFrames >= callbackFrames + static_cast<uint64_t>(graph->bufferSize()))
        fail("the take is refused: the JACK server ran " + juce::String(serverFrames) +
             " frames during it but the tool was called for " + juce::String(static_cast<juce::int64>(callbackFrames)) +
             " (a gap in the stream)");

    auto take = takeFrom(
        session, sampleRate,
        "the probe to " + juce::String(output.target) + ", its return from " + juce::String(input.target) + " (JACK)",
        request.connectInput ? "JACK port " + juce::String(input.target)
                             : "input " + juce::String(request.input.value_or(1)) + " (" + juce::String(input.target) +
                                   ") of JACK device " + quoted(input.device));
    take.played.assign(played.begin(), played.end());
    session.close();
    return take;
}
} // namespace varenne_cli
