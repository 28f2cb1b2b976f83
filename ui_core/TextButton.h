/*
 * Declares a push button that is drawn from a value-type style record and a label string. The
 * framework's button base tracks hover, press and toggle state and calls the paint override, while
 * this class adds the style, the label and a stored text rectangle. Styles compare field by field,
 * so two separately built records with equal contents count as the same style.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>

namespace ui_core
{

// A text button with separate fill, label and border colours per state.
class TextButton : public juce::Button
{
public:
    struct Style
    {
        // A default member initialiser sees the complete struct, so it can call a static function
        // declared further down.
        juce::Font font = defaultStyleFont();
        int justification = juce::Justification::centred;
        bool uppercase = false;
        juce::Colour labelColour { 0xFFFFFFFF };
        juce::Colour labelHoverColour { 0xFFFFFFFF };
        juce::Colour labelPressedColour { 0xFFD3D3D3 };
        juce::Colour labelDisabledColour { 0xFF808080 };
        juce::Colour labelToggledColour { 0x00000000 };
        juce::Colour fillColour { 0x00000000 };
        juce::Colour fillHoverColour { 0x00000000 };
        juce::Colour fillPressedColour { 0x00000000 };
        juce::Colour fillToggledColour { 0x00000000 };
        juce::Colour borderColour { 0x00000000 };
        juce::Colour borderHoverColour { 0x00000000 };
        juce::Colour borderPressedColour { 0x00000000 };
        juce::Colour borderToggledColour { 0x00000000 };
        float fillAlpha = 0.0f;
        float fillHoverAlpha = 0.0f;
        float fillPressedAlpha = 0.0f;
        float fillToggledAlpha = 0.0f;
        float fillToggledHoverAlpha = 0.0f;
        float fillToggledPressedAlpha = 0.0f;
        float cornerRadius = 6.0f;
        int paddingX = 10;
        int paddingY = 6;

        static juce::Font defaultStyleFont();

        // Gathers references to the fields rather than copies, so the tuple must not outlive the
        // Style it came from. Both comparison operators rest on this list: a new field that is not
        // added here would be ignored, and two styles differing only in it would compare equal.
        auto tied() const
        {
            return std::tie(font, justification, uppercase, labelColour, labelHoverColour, labelPressedColour,
                            labelDisabledColour, labelToggledColour, fillColour, fillHoverColour, fillPressedColour,
                            fillToggledColour, borderColour, borderHoverColour, borderPressedColour,
                            borderToggledColour, fillAlpha, fillHoverAlpha, fillPressedAlpha, fillToggledAlpha,
                            fillToggledHoverAlpha, fillToggledPressedAlpha, cornerRadius, paddingX, paddingY);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    explicit TextButton(const juce::String& name);

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    // The label; separate from the component name.
    void setText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }

    void resized() override;

protected:
    // The framework's button calls this from its own paint with the hover and press states. The
    // toggle state is not among the arguments and has to be asked for with getToggleState().
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Rectangle<int> computeTextArea() const;

    Style style;
    juce::String text;
    juce::Rectangle<int> textArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextButton)
};

} // namespace ui_core
