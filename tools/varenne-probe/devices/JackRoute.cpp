// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/JackRoute.h"

#include "CliError.h"
#include "devices/CaptureMessages.h"

#include <algorithm>
#include <set>

namespace varenne_cli
{
namespace
{
// Turns the request's options into one JACK port for each end, then makes and checks the
// connections of the tool's own client. resolveJackEnd settles an end's device, and its port if an
// option names one; pickJackChannel needs the created device's channel names and fills in the
// channel and target. findOwnClient compares the current ports with a list taken earlier.
// keepOnlyRoute changes the graph to fit the route, while routeChange just reads it and describes
// the first difference.
std::string defaultJackDevice(const juce::StringArray& names)
{
    // With an empty list the name is still "system", so the caller's check against the list fails
    // with a message that names a device.
    return (names.contains("system") || names.isEmpty() ? juce::String("system") : names[0]).toStdString();
}
} // namespace

std::vector<int> audioChannels(const JackGraph& graph, const juce::String& device, const juce::StringArray& channels)
{
    std::vector<int> audio;
    // The results are positions in `channels`, not a new numbering: if the second of four ports is
    // not audio, they are 0, 2, 3. A port the graph does not know is skipped too.
    for (int i = 0; i < channels.size(); ++i)
        if (const auto port = graph.port((device + ":" + channels[i]).toStdString()); port && port->isAudio)
            audio.push_back(i);
    return audio;
}

namespace
{
// The port a --connect-* option names: by its short name among --device's ports, or in full.
std::optional<JackGraph::Port> connectPort(const JackGraph& graph, const juce::String& name,
                                           const std::optional<juce::String>& device)
{
    // A short name is tried under the device first, so "playback_1" with device "system" finds
    // "system:playback_1". A full name misses here and is found by the second lookup, even when it
    // belongs to another client.
    if (device)
        if (auto own = graph.port((*device + ":" + name).toStdString()))
            return own;
    return graph.port(name.toStdString());
}
} // namespace

JackEnd resolveJackEnd(const JackGraph& graph, const juce::StringArray& devices, const CaptureRequest& request,
                       bool forOutput)
{
    const auto& connect = forOutput ? request.connectOutput : request.connectInput;
    const char* option = forOutput ? "--connect-output" : "--connect-input";
    JackEnd end;
    if (connect)
    {
        const auto port = connectPort(graph, *connect, request.device);
        if (!port)
            fail("no JACK port " + quoted(*connect) + " (" + option + ")" +
                 (request.device ? " of JACK device " + quoted(*request.device) : juce::String()) +
                 "; 'varenne-probe devices' lists them");
        if (!port->isAudio)
            fail(juce::String(option) + " " + *connect + ": not an audio port");
        // The direction is the port's own, not the tool's: the probe must go to an input port, so
        // the output end needs isInput true and the input end needs it false.
        if (port->isInput != forOutput)
            fail(juce::String(option) + " " + *connect + ": " +
                 (forOutput ? "the probe needs a port that receives audio (an input port)"
                            : "the return needs a port that sends audio (an output port)"));
        end.port = port->name;
        end.device = juce::String(clientOfPort(port->name));
    }
    else
        end.device = request.device.value_or(juce::String(defaultJackDevice(devices)));
    // This also covers a device taken from a port's name: the port can exist in the graph while
    // its client is not in the list for this direction.
    if (!devices.contains(end.device))
        fail("no JACK device " + quoted(end.device) + " with " + (forOutput ? "outputs" : "inputs") +
             " (JACK devices: " + listOf(devices) + ")");
    return end;
}

void pickJackChannel(JackEnd& end, const juce::StringArray& channels, const std::optional<int>& requested,
                     bool forOutput, const JackGraph& graph)
{
    const char* kind = forOutput ? "output" : "input";
    const char* option = forOutput ? "--play-to" : "--record-from";
    // indexOf gives -1 when the device does not list the port; the check after both branches turns
    // that into a failure.
    if (end.port)
        end.channel = channels.indexOf(juce::String(shortPortName(*end.port)));
    else
    {
        if (!requested)
            failUsage(juce::String("capture needs ") + option + " N or --connect-" + kind + " PORT");
        const auto audio = audioChannels(graph, end.device, channels);
        if (*requested > static_cast<int>(audio.size()))
        {
            const auto others = channels.size() - static_cast<int>(audio.size());
            fail("JACK device " + quoted(end.device) + " has " + juce::String(audio.size()) + " " +
                 (others > 0 ? "audio " : "") + kind + (audio.size() == 1 ? "" : "s") +
                 (others > 0 ? " (and " + juce::String(others) + " that " + (others == 1 ? "is" : "are") +
                                   " not audio)"
                             : juce::String()) +
                 "; " + option + " " + juce::String(*requested) + " is not one of them");
        }
        // The request counts from 1 among the audio ports, while the channel is an index among all
        // ports: with audio 0, 2, 3, a request of 2 gives channel 2.
        end.channel = audio[static_cast<size_t>(*requested - 1)];
        end.port = (end.device + ":" + channels[end.channel]).toStdString();
    }
    if (end.channel < 0)
        fail("JUCE's JACK device " + quoted(end.device) + " does not list the port " + juce::String(*end.port));
    end.target = *end.port;
}

std::string findOwnClient(const JackGraph& graph, const std::vector<std::string>& before)
{
    // `before` must date from before the device was created; otherwise the tool's ports count as
    // old and the search fails.
    const std::set<std::string> old(before.begin(), before.end());
    for (const auto& name : graph.portNames())
    {
        const auto port = juce::String(shortPortName(name));
        if (old.count(name) == 0 && (port.startsWith("in_") || port.startsWith("out_")))
            return clientOfPort(name);
    }
    fail("JUCE's JACK client did not register its ports");
}

void keepOnlyRoute(JackGraph& graph, const std::string& ownClient, const Route& route)
{
    Route present;
    for (const auto& port : graph.portNames())
    {
        if (clientOfPort(port) != ownClient)
            continue;
        // connections() returns its own copy of the names, so cutting a connection inside the loop
        // does not disturb it.
        for (const auto& other : graph.connections(port))
        {
            // Route pairs hold the source first. An own "out_" port is the source and an own "in_"
            // port the destination, so the pair is ordered before it is looked up.
            const auto isOutput = juce::String(shortPortName(port)).startsWith("out_");
            const auto pair = isOutput ? std::make_pair(port, other) : std::make_pair(other, port);
            if (std::find(route.begin(), route.end(), pair) == route.end())
                graph.disconnect(pair.first, pair.second);
            else
                present.push_back(pair);
        }
    }
    // Connections of the route that were found above are left alone; just the absent ones are
    // made.
    for (const auto& pair : route)
        if (std::find(present.begin(), present.end(), pair) == present.end() && !graph.connect(pair.first, pair.second))
            fail("cannot connect JACK port " + juce::String(pair.first) + " to " + juce::String(pair.second));
}

juce::String routeChange(const JackGraph& graph, const std::string& ownClient, const Route& route)
{
    // A port that has vanished has an empty connection list, so it is reported as a broken
    // connection as well.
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
                                     // `port` can be either end of a pair, so both orders are
                                     // compared.
                                     return (pair.first == port && pair.second == other) ||
                                            (pair.first == other && pair.second == port);
                                 }))
                    return "something connected " + juce::String(other) + " to " + juce::String(port);
    // An empty string means that the route is intact and nothing else is connected to the tool's
    // ports.
    return {};
}
} // namespace varenne_cli
