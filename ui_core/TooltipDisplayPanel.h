#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{

// A status strip showing the tooltip of whatever component is under the mouse, polled ten
// times a second instead of floating tooltips. Over nothing with a tooltip it shows the idle
// text, which is empty unless the owner sets one.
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

    // Shown at once when no tooltip is shown.
    void setIdleText(const juce::String& newIdleText);
    const juce::String& getIdleText() const noexcept { return idleText; }

    // One search for the mouse at the given screen position; the timer passes the real one.
    void updateForScreenPosition(juce::Point<int> screenPosition);

    void paint(juce::Graphics& g) override;

private:
    static constexpr int pollIntervalMs = 100;

    void timerCallback() override;

    void show(const juce::String& newText);

    juce::String text;
    juce::String idleText;
    bool showingIdleText = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TooltipDisplayPanel)
};

} // namespace ui_core
