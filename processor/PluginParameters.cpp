// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/PluginParameters.h"

#include <cmath>

namespace
{
constexpr int versionHint = 0;

// The default is always 0 and the step 0.01, so a range passed here must contain 0.
std::unique_ptr<juce::AudioParameterFloat> makeFloat(const char* id, const char* name, float min, float max)
{
    return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { id, versionHint }, name,
                                                       juce::NormalisableRange<float> { min, max, 0.01f }, 0.0f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Labels must keep the order of captureAlgorithmChoices, as only the index links them: "ODR"
    // is 0, "Mean" is 1, the default. The final 2 is also an index, so capture length starts at
    // "64k".
    layout.add(makeFloat(ParameterIds::scaleX, "Scale X", -36.0f, 36.0f),
               makeFloat(ParameterIds::scaleY, "Scale Y", -36.0f, 36.0f),
               makeFloat(ParameterIds::latencyX, "Latency X", 0.0f, static_cast<float>(kMaxLatencySamples)),
               makeFloat(ParameterIds::latencyY, "Latency Y", 0.0f, static_cast<float>(kMaxLatencySamples)),
               std::make_unique<juce::AudioParameterInt>(juce::ParameterID { ParameterIds::smoothing, versionHint },
                                                         "Smoothing", 1, 100, 50),
               std::make_unique<juce::AudioParameterChoice>(
                   juce::ParameterID { ParameterIds::captureAlgorithm, versionHint }, "Capture Algorithm",
                   juce::StringArray { "ODR", "Mean" }, captureAlgorithmChoiceOf(EstimationMethod::Mean)),
               std::make_unique<juce::AudioParameterChoice>(
                   juce::ParameterID { ParameterIds::captureLength, versionHint }, "Capture Length",
                   juce::StringArray { "16k", "32k", "64k", "128k" }, 2));
    return layout;
}

// Needs at least one choice, or the upper limit falls below zero. With four choices, 1.6 gives 2
// and 7 gives 3.
int choiceIndexFromRaw(float rawValue, int numChoices) noexcept
{
    // NaN would slip through the clamp, and converting it to int is undefined. Infinities also
    // give 0, not the last choice.
    if (!std::isfinite(rawValue))
        return 0;
    const float rounded = std::round(rawValue);
    // Clamped while still a float, because a huge value may not fit an int.
    return static_cast<int>(juce::jlimit(0.0f, static_cast<float>(numChoices - 1), rounded));
}

EstimationMethod methodOfCaptureAlgorithmChoice(int choiceIndex) noexcept
{
    const auto last = static_cast<int>(captureAlgorithmChoices.size()) - 1;
    // With two methods, -1 selects Odr and 5 selects Mean.
    return captureAlgorithmChoices[static_cast<size_t>(juce::jlimit(0, last, choiceIndex))];
}

int captureAlgorithmChoiceOf(EstimationMethod method) noexcept
{
    for (size_t i = 0; i < captureAlgorithmChoices.size(); ++i)
        if (captureAlgorithmChoices[i] == method)
            return static_cast<int>(i);
    // A method absent from the array gets the same index as the first entry.
    return 0;
}
