/*
 * Feeds two decibel values into the shared readout. Notifications store them in atomics from any
 * thread and request a repaint, and painting reads them later. Construction loads the current
 * values before it starts listening.
 */
#include "ui_core/ScaleDisplay.h"

namespace ui_core
{

ScaleDisplay::ScaleDisplay(juce::AudioProcessorValueTreeState& state, const juce::String& parameterIdX,
                           const juce::String& parameterIdY)
    : ParameterDisplay(state, { parameterIdX, parameterIdY }), idX(parameterIdX), idY(parameterIdY)
{
    // An unknown id gives null, and the member then keeps its initial 1.0.
    if (auto* raw = state.getRawParameterValue(idX))
        valueX.store(raw->load());
    if (auto* raw = state.getRawParameterValue(idY))
        valueY.store(raw->load());
    setSize(120, 40);
    startListening();
}

ScaleDisplay::~ScaleDisplay()
{
    // Must happen here: by the time the base destructor runs, the ids, the atomics and this
    // class's parameterChanged are gone.
    stopListening();
}

void ScaleDisplay::parameterChanged(const juce::String& parameterId, float newValue)
{
    if (parameterId == idX)
        valueX.store(newValue);
    else if (parameterId == idY)
        valueY.store(newValue);
    requestRepaint();
}

juce::String ScaleDisplay::formatDecibels(float value)
{
    // Adding 0.0 turns -0.0 into +0.0; a small negative value that rounds to zero would still
    // come out as "-0.0", which is zero as well.
    auto text = juce::String(static_cast<double>(value) + 0.0, 1);
    // For example, -0.04 rounds to "-0.0" and shows as "0.0 dB", while -0.06 shows as "-0.1 dB".
    if (text == "-0.0")
        text = "0.0";
    return text + " dB";
}

void ScaleDisplay::paintTexts(juce::Graphics& g, const TextRows& rows, juce::Colour captionColour,
                              juce::Colour valueColour) const
{
    const auto& look = getStyle();
    // The right column takes the odd pixel: a width of 101 splits into 50 and 51.
    const int half = rows.innerWidth / 2;
    const int left = look.paddingX;
    const int top = look.paddingY;

    drawCentred(g, "X", { left, top, half, rows.captionHeight }, look.captionFont, captionColour);
    drawCentred(g, "Y", { left + half, top, rows.innerWidth - half, rows.captionHeight }, look.captionFont,
                captionColour);
    drawCentred(g, formatDecibels(valueX.load()), { left, rows.valueTop, half, rows.valueHeight }, look.valueFont,
                valueColour);
    drawCentred(g, formatDecibels(valueY.load()),
                { left + half, rows.valueTop, rows.innerWidth - half, rows.valueHeight }, look.valueFont, valueColour);
}

} // namespace ui_core
