/*
 * Declares an editor that extends the framework's own with a comparable style record and three
 * optional callbacks. The owner assigns the callbacks directly and hands over a complete style;
 * the private apply step then translates that style into base-class settings. Changing a base
 * setting directly leaves the stored style unaware of it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <tuple>

namespace ui_core
{

// The framework text editor with a style record and submit, cancel and focus-lost callbacks.
class TextEditor : public juce::TextEditor
{
public:
    struct Style
    {
        juce::Font font = defaultStyleFont();
        int justification = juce::Justification::centredLeft;
        juce::Colour textColour { 0xFFFFFFFF };
        juce::Colour highlightColour { 0xFFADD8E6 };
        juce::Colour backgroundColour { 0xFF555555 };
        juce::Colour outlineColour { 0xFF808080 };
        juce::Colour focusedOutlineColour { 0xFFADD8E6 };
        juce::Colour shadowColour { 0x00000000 };
        // Each alpha belongs to the colour of the same name and is combined with it when the style
        // is applied. The text colour has no such partner and is used as it stands.
        float backgroundAlpha = 0.8f;
        float highlightAlpha = 0.3f;
        float outlineAlpha = 0.7f;
        float focusedOutlineAlpha = 0.8f;
        float shadowAlpha = 0.5f;
        int leftIndent = 8;
        int topIndent = 4;
        bool multiLine = false;
        bool readOnly = false;

        static juce::Font defaultStyleFont();

        // Equality decides whether setStyle does anything, so a field missing from this list could
        // be changed without the editor ever picking it up.
        auto tied() const
        {
            return std::tie(font, justification, textColour, highlightColour, backgroundColour, outlineColour,
                            focusedOutlineColour, shadowColour, backgroundAlpha, highlightAlpha, outlineAlpha,
                            focusedOutlineAlpha, shadowAlpha, leftIndent, topIndent, multiLine, readOnly);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    explicit TextEditor(const juce::String& name);

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    // An empty function is allowed: Return, or Escape for onCancel below, then gets the
    // framework's handling.
    std::function<void()> onSubmit;
    std::function<void()> onCancel;
    // Hides the framework's asynchronous onFocusLost: this one is called synchronously, right
    // after the framework's own focus-loss handling.
    std::function<void()> onFocusLost;

    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;

private:
    void applyStyle();

    Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextEditor)
};

} // namespace ui_core
