// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/AudioApi.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace varenne_cli
{
// Where the probe goes and where its return comes from. Channels count from 1.
struct CaptureRequest
{
    std::optional<AudioApi> api; // none: JACK when a server runs, else ALSA
    std::optional<juce::String> device;
    std::optional<int> output;
    std::optional<int> input;
    std::optional<double> rate;
    std::optional<juce::String> connectOutput; // JACK: the port that receives the probe
    std::optional<juce::String> connectInput;  // JACK: the port whose signal is recorded
    double levelDbfs = -1.0;                    // the probe's tone peak
};
} // namespace varenne_cli
