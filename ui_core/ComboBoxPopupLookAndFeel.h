#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>

namespace ui_core
{

// Colours and font of an inline combo box's popup menu.
class ComboBoxPopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    struct Style
    {
        juce::Font font = defaultStyleFont();
        juce::Colour backgroundColour { 0xFF555555 };
        juce::Colour textColour { 0xFFFFFFFF };
        juce::Colour highlightedTextColour { 0xFFFFFFFF };
        juce::Colour highlightedBackgroundColour { 0x4C808080 };

        static juce::Font defaultStyleFont();

        auto tied() const
        {
            return std::tie(font, backgroundColour, textColour, highlightedTextColour, highlightedBackgroundColour);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    // Keeps the framework's popup colours until a different style is set.
    ComboBoxPopupLookAndFeel() = default;

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    juce::Font getPopupMenuFont() override;

private:
    Style style;
};

} // namespace ui_core
