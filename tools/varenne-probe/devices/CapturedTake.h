// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace varenne_cli
{
struct CapturedTake
{
    std::vector<double> played;   // the probe as the device received it (32-bit float values)
    std::vector<double> recorded; // the input, from the block the probe started in
    double sampleRate = 0.0;
    juce::String route; // where the probe went and the return came from
    juce::String input; // the recorded input, for messages
};

// Recorded after the probe's end, so that a delayed return still holds all of it.
constexpr double captureTailSeconds = 1.0;
} // namespace varenne_cli
