// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/LatencyAlignment.h"

#include "processor/PluginParameters.h"

#include <algorithm>

namespace
{
void setAsOneGesture(juce::AudioProcessorValueTreeState& state, const char* id, double value)
{
    auto* parameter = state.getParameter(id);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(value)));
    parameter->endChangeGesture();
}
} // namespace

void alignLatencies(juce::AudioProcessorValueTreeState& state, double delay)
{
    // Latency X delays X, so it takes out a Y that lags.
    setAsOneGesture(state, ParameterIds::latencyX, std::max(0.0, delay));
    setAsOneGesture(state, ParameterIds::latencyY, std::max(0.0, -delay));
}
