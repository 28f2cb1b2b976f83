// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _jack_client;

namespace varenne_cli
{
// A look at a JACK server's ports and connections through a client of the tool's own that has
// no ports and never processes audio; it also makes and breaks connections. The server is the
// one libjack picks (JACK_DEFAULT_SERVER, else "default"); none is ever started.
class JackGraph
{
public:
    // None when no server runs. libjack's own messages are silenced first, here and for JUCE's
    // JACK client: every failure the user sees is one line.
    static std::unique_ptr<JackGraph> open();
    ~JackGraph();

    JackGraph(const JackGraph&) = delete;
    JackGraph& operator=(const JackGraph&) = delete;

    double sampleRate() const;
    int bufferSize() const;
    // The server's frame counter at the start of its current cycle (it wraps around). Read from
    // the server's shared memory without locks, on any thread: an audio callback's too.
    uint32_t lastFrameTime() const;
    // The server went away since the graph was opened.
    bool serverStopped() const noexcept { return shutDown.load(); }

    struct Port
    {
        std::string name; // "client:port"
        bool isInput = false;
        bool isAudio = false;
    };
    std::optional<Port> port(const std::string& name) const;
    std::vector<std::string> portNames() const;

    // Full names of the ports connected to this one.
    std::vector<std::string> connections(const std::string& portName) const;
    bool connect(const std::string& source, const std::string& destination);
    bool disconnect(const std::string& source, const std::string& destination);

private:
    explicit JackGraph(_jack_client* c) : client(c) {}
    static void onShutdown(void* self);

    _jack_client* client;
    std::atomic<bool> shutDown { false };
};

// The client part of a full port name ("system" of "system:playback_1").
std::string clientOfPort(const std::string& portName);
std::string shortPortName(const std::string& portName);
} // namespace varenne_cli
