/*
 * Keeps one parameter as an atomic integer, written by notifications on any thread and read when
 * the shared readout paints its value row.
 */
#include "ui_core/SmoothingDisplay.h"

namespace ui_core
{

SmoothingDisplay::SmoothingDisplay(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
    : ParameterDisplay(state, { parameterId }), id(parameterId)
{
    // An unknown id gives null and leaves the initial 1. The cast drops the fraction, so 7.9
    // becomes 7.
    if (auto* raw = state.getRawParameterValue(id))
        value.store(static_cast<int>(raw->load()));
    setSize(72, 40);
    startListening();
}

SmoothingDisplay::~SmoothingDisplay()
{
    // Runs while the id and value still exist, which the base destructor could not ensure.
    stopListening();
}

void SmoothingDisplay::parameterChanged(const juce::String& parameterId, float newValue)
{
    if (parameterId == id)
        value.store(static_cast<int>(newValue));
    requestRepaint();
}

void SmoothingDisplay::paintTexts(juce::Graphics& g, const TextRows& rows, juce::Colour captionColour,
                                  juce::Colour valueColour) const
{
    const auto& look = getStyle();
    drawCentred(g, "Smoothing", { look.paddingX, look.paddingY, rows.innerWidth, rows.captionHeight }, look.captionFont,
                captionColour);
    drawCentred(g, juce::String(value.load()), { look.paddingX, rows.valueTop, rows.innerWidth, rows.valueHeight },
                look.valueFont, valueColour);
}

} // namespace ui_core
