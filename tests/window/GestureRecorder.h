// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <string>
#include <vector>

// What a host hears of a parameter, in order: "begin", "value" (once for a run of values) and
// "end". Values may arrive from any thread.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~GestureRecorder() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (events.empty() || events.back() != "value")
            events.push_back("value");
    }
    void parameterGestureChanged(int, bool starting) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(starting ? "begin" : "end");
    }
    std::vector<std::string> recorded()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    juce::AudioProcessorParameter& parameter;
    std::mutex mutex;
    std::vector<std::string> events;
};
