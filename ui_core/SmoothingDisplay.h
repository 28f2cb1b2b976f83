#pragma once

#include "ui_core/ParameterDisplay.h"

#include <atomic>

namespace ui_core
{

// Shows one integer parameter under the caption "Smoothing".
class SmoothingDisplay : public ParameterDisplay
{
public:
    using Style = ParameterDisplay::Style;

    SmoothingDisplay(juce::AudioProcessorValueTreeState& state, const juce::String& id);
    ~SmoothingDisplay() override;

    // Any thread: stores the value truncated towards zero and posts a repaint.
    void parameterChanged(const juce::String& parameterId, float newValue) override;

    int getValue() const noexcept { return value.load(); }

protected:
    void paintTexts(juce::Graphics& g, const TextRows& rows, juce::Colour captionColour,
                    juce::Colour valueColour) const override;

private:
    const juce::String id;
    std::atomic<int> value { 1 };
};

} // namespace ui_core
