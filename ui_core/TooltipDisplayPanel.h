#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{

// A status strip showing the tooltip of whatever component is under the mouse, polled ten
// times a second instead of floating tooltips.
class TooltipDisplayPanel : public juce::Component, private juce::Timer
{
public:
    TooltipDisplayPanel();
    ~TooltipDisplayPanel() override;

    // Set directly by the owner, which repaints afterwards.
    juce::Colour backgroundColour { 0xFF1A1A1A };
    juce::Colour textColour { 0xFF888888 };
    juce::Font font;
    int padding = 16;
    juce::Component* searchRoot = nullptr;

    const juce::String& getText() const noexcept { return text; }

    // One search for the mouse at the given screen position; the timer passes the real one.
    void updateForScreenPosition(juce::Point<int> screenPosition);

    void paint(juce::Graphics& g) override;

private:
    static constexpr int pollIntervalMs = 100;

    void timerCallback() override;

    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TooltipDisplayPanel)
};

} // namespace ui_core
