// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace juce
{
// Defined by juce_events on Linux; the loop the message manager itself runs.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

PluginAudioProcessor& fuzzProcessor()
{
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new PluginAudioProcessor();
    juce::ignoreUnused(juceRuntime);
    return *processor;
}

void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
