// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/JackServer.h"

#include "devices/JackGraph.h"

#include <cstdlib>

namespace varenne_cli
{
// Takes an opened JackGraph as proof that a server runs, and names it from the environment, an
// empty variable counting as unset.
bool jackServerRuns()
{
    return JackGraph::open() != nullptr;
}

juce::String jackServerName()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name != nullptr && *name != '\0' ? juce::String::fromUTF8(name) : juce::String("default");
}
} // namespace varenne_cli
