// SPDX-License-Identifier: GPL-3.0-or-later
// The route of a take on JACK: which ports the probe goes to and the return comes from (a
// device's channel, or a port --connect-output and --connect-input name), and the connections
// between them and the tool's own ports.
#pragma once

#include "devices/CaptureRequest.h"
#include "devices/JackGraph.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varenne_cli
{
// One direction of the route on JACK: the device (client) whose port is used and which port.
struct JackEnd
{
    juce::String device;
    std::optional<std::string> port; // given by --connect-*; else the channel picks it
    int channel = -1;                // 0-based, among the device's ports as JUCE lists them
    std::string target;              // the full name of the port used
};

// Which of a device's ports, as JUCE lists them (MIDI ports among the audio ones), carry audio:
// their JUCE indices in order. --play-to and --record-from count these, from 1.
std::vector<int> audioChannels(const JackGraph& graph, const juce::String& device, const juce::StringArray& channels);

// The device of the probe's end (forOutput) or of the return's, from the request; `devices` are
// JUCE's JACK devices with outputs (forOutput) or with inputs. A --connect-* port is one of
// --device's by its short name, or any port by its full name.
JackEnd resolveJackEnd(const JackGraph& graph, const juce::StringArray& devices, const CaptureRequest& request,
                       bool forOutput);

// The end's channel among `channels` (the device's outputs or inputs as JUCE lists them) and the
// port it stands for; `requested` counts the audio ports only.
void pickJackChannel(JackEnd& end, const juce::StringArray& channels, const std::optional<int>& requested,
                     bool forOutput, const JackGraph& graph);

// The tool's own JACK client, which JUCE opened: the client whose ports appeared since
// `before` with JUCE's names (in_1 .., out_1 ..).
std::string findOwnClient(const JackGraph& graph, const std::vector<std::string>& before);

using Route = std::vector<std::pair<std::string, std::string>>; // (output port, input port)

// Cuts every connection of the tool's ports but the route's and makes those of the route that
// are missing. JUCE's JACK device has made them as it opened, so each is made once: the server
// takes a second request for a connection that exists as an error.
void keepOnlyRoute(JackGraph& graph, const std::string& ownClient, const Route& route);

// Empty while the tool's ports hold exactly the route; else what differs.
juce::String routeChange(const JackGraph& graph, const std::string& ownClient, const Route& route);
} // namespace varenne_cli
