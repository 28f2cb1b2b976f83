#pragma once

#include "ui_core/ParameterDisplay.h"

#include <atomic>

namespace ui_core
{

// Shows two gain parameters side by side under the captions "X" and "Y", in decibels.
class ScaleDisplay : public ParameterDisplay
{
public:
    using Style = ParameterDisplay::Style;

    ScaleDisplay(juce::AudioProcessorValueTreeState& state, const juce::String& idX, const juce::String& idY);
    ~ScaleDisplay() override;

    // Any thread: stores the value and posts a repaint.
    void parameterChanged(const juce::String& parameterId, float newValue) override;

    float getValueX() const noexcept { return valueX.load(); }
    float getValueY() const noexcept { return valueY.load(); }

    // One decimal and " dB"; a negative zero shows without its sign.
    static juce::String formatDecibels(float value);

protected:
    void paintTexts(juce::Graphics& g, const TextRows& rows, juce::Colour captionColour,
                    juce::Colour valueColour) const override;

private:
    const juce::String idX;
    const juce::String idY;
    std::atomic<float> valueX { 1.0f };
    std::atomic<float> valueY { 1.0f };
};

} // namespace ui_core
