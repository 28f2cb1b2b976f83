// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

PluginAudioProcessor& fuzzProcessor()
{
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new PluginAudioProcessor();
    juce::ignoreUnused(juceRuntime);
    return *processor;
}

void dispatchPendingMessages()
{
    // Messages are delivered in order: once a marker posted now has run, so has everything
    // posted before it. A zero-length run delivers one message (or sleeps a millisecond).
    auto markerReached = std::make_shared<bool>(false);
    if (!juce::MessageManager::callAsync([markerReached] { *markerReached = true; }))
        fuzzFailure("cannot post to the message thread");
    while (!*markerReached)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
}

void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
