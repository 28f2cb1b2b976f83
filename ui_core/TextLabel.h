/*
 * Declares a passive label whose look comes from a comparable style record. Style, text and size
 * changes refresh a cached text rectangle that paint uses, and the preferred height is derived
 * from the style alone, so a parent can ask for it before giving the label any bounds.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>

namespace ui_core
{

// A one-line text label that lets mouse clicks through.
class TextLabel : public juce::Component
{
public:
    struct Style
    {
        juce::Font font = defaultStyleFont();
        int justification = juce::Justification::centred;
        bool uppercase = false;
        juce::Colour textColour { 0xFFFFFFFF };
        juce::Colour disabledTextColour { 0xFF808080 };
        juce::Colour backgroundColour { 0x00000000 };
        int paddingX = 0;
        int paddingY = 0;
        // Also gates the focus handlers: while this is false, gaining or losing focus triggers no
        // repaint.
        bool showFocusOutline = false;
        juce::Colour focusOutlineColour { 0x00000000 };
        float focusOutlineThickness = 1.0f;
        // A lower limit for getPreferredHeight only; it does not stop a parent from making the
        // label smaller.
        int minHeight = 0;

        static juce::Font defaultStyleFont();

        // setStyle skips styles that compare equal here, so every new field has to join the list
        // or changes to it alone will be dropped.
        auto tied() const
        {
            return std::tie(font, justification, uppercase, textColour, disabledTextColour, backgroundColour, paddingX,
                            paddingY, showFocusOutline, focusOutlineColour, focusOutlineThickness, minHeight);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    explicit TextLabel(const juce::String& text);

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    void setText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    int getPreferredHeight() const;

    void paint(juce::Graphics& g) override;
    // The text colour follows the enabled state: a change of it, also a parent's, repaints.
    void enablementChanged() override;
    void resized() override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;

private:
    juce::Rectangle<int> computeTextArea() const;

    Style style;
    juce::String text;
    // Depends on the padding and the component size, not on the text. It is empty until first
    // computed, and paint works out a fresh area when it finds it empty.
    juce::Rectangle<int> textArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextLabel)
};

} // namespace ui_core
