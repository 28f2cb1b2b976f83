// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/JackGraph.h"

#include <jack/jack.h>

#include <cerrno>

namespace varenne_cli
{
namespace
{
// Wraps a libjack client in an object that answers questions about the server's ports and changes
// connections by port name. open() either returns a graph with a live client or null, so the other
// methods use the client without checking it. Lists from libjack pass through PortList, which
// copies the names and frees the array. The shutdown callback sets an atomic flag, the one member
// that changes after construction.
void quiet(const char*) {}

struct PortList
{
    explicit PortList(const char** p) : ports(p) {}
    ~PortList()
    {
        if (ports != nullptr)
            jack_free(ports);
    }
    PortList(const PortList&) = delete;
    PortList& operator=(const PortList&) = delete;

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        // libjack ends the array with a null entry, and returns a null pointer instead of an array
        // when there is nothing to list; both give a clean end here.
        for (auto p = ports; p != nullptr && *p != nullptr; ++p)
            result.emplace_back(*p);
        return result;
    }

    const char** ports;
};
} // namespace

std::unique_ptr<JackGraph> JackGraph::open()
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status {};
    auto* client = jack_client_open("varenne-probe-graph", JackNoStartServer, &status);
    if (client == nullptr)
        return nullptr;
    std::unique_ptr<JackGraph> graph(new JackGraph(client));
    // The callback keeps this raw pointer. It stays valid because the graph lives on the heap,
    // cannot be copied, and closes the client in its destructor.
    jack_on_shutdown(client, onShutdown, graph.get());
    return graph;
}

JackGraph::~JackGraph()
{
    jack_client_close(client);
}

void JackGraph::onShutdown(void* self)
{
    static_cast<JackGraph*>(self)->shutDown.store(true);
}

double JackGraph::sampleRate() const
{
    return static_cast<double>(jack_get_sample_rate(client));
}

int JackGraph::bufferSize() const
{
    return static_cast<int>(jack_get_buffer_size(client));
}

uint32_t JackGraph::lastFrameTime() const
{
    return jack_last_frame_time(client);
}

std::optional<JackGraph::Port> JackGraph::port(const std::string& name) const
{
    const auto* p = jack_port_by_name(client, name.c_str());
    if (p == nullptr)
        return std::nullopt;
    Port result;
    result.name = jack_port_name(p);
    result.isInput = (jack_port_flags(p) & JackPortIsInput) != 0;
    const char* type = jack_port_type(p);
    result.isAudio = type != nullptr && std::string(type) == JACK_DEFAULT_AUDIO_TYPE;
    return result;
}

std::vector<std::string> JackGraph::portNames() const
{
    return PortList(jack_get_ports(client, nullptr, nullptr, 0)).names();
}

std::vector<std::string> JackGraph::connections(const std::string& portName) const
{
    const auto* p = jack_port_by_name(client, portName.c_str());
    if (p == nullptr)
        return {};
    return PortList(jack_port_get_all_connections(client, p)).names();
}

bool JackGraph::connect(const std::string& source, const std::string& destination)
{
    const int result = jack_connect(client, source.c_str(), destination.c_str());
    // EEXIST means the two ports were already connected, which is the state asked for, so it
    // counts as success.
    return result == 0 || result == EEXIST;
}

bool JackGraph::disconnect(const std::string& source, const std::string& destination)
{
    return jack_disconnect(client, source.c_str(), destination.c_str()) == 0;
}

std::string clientOfPort(const std::string& portName)
{
    // Without a colon, find() gives npos and the whole string is returned.
    return portName.substr(0, portName.find(':'));
}

std::string shortPortName(const std::string& portName)
{
    const auto colon = portName.find(':');
    // The split is at the first colon, so "a:b:c" gives "b:c".
    return colon == std::string::npos ? portName : portName.substr(colon + 1);
}
} // namespace varenne_cli
