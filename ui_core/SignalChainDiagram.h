#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{

// The small routing diagram of the sidechain warning: test signal -> device under test ->
// probe, with the sidechain route underneath. Fixed 310 px wide, centred, never scaled.
struct SignalChainDiagram
{
    static constexpr int width = 310;
    static constexpr int boxWidth = 90;
    static constexpr int boxHeight = 40;
    static constexpr int boxStep = 110;
    static constexpr int topInset = 10;

    juce::Colour boxColour;
    juce::Colour lineColour;
    juce::Font font;

    // The diagram's origin (left of the first box, top of the boxes) for a content rectangle.
    static juce::Point<int> originFor(juce::Rectangle<int> area) noexcept;

    void draw(juce::Graphics& g, juce::Rectangle<int> area) const;
};

} // namespace ui_core
