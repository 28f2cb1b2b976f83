#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{

// The card shown over the plot when the sidechain is not connected: a title, a wrapped message,
// the signal-chain diagram and a wrapped hint. Lets mouse clicks through.
class WarningOverlayPanel : public juce::Component
{
public:
    struct Style
    {
        juce::Colour backgroundColour { 0xFF242424 };
        juce::Colour borderColour { 0xFF333333 };
        float cornerRadius = 12.0f;
        float borderThickness = 1.0f;
        int padding = 24;
        int titleGap = 8;
        juce::Colour titleColour { 0xFFB3B3B3 };
        juce::Font titleFont = defaultStyleFont(16.0f);
        juce::Colour messageColour { 0xFF6B6B6B };
        juce::Font messageFont = defaultStyleFont(12.0f);
        juce::Colour diagramBoxColour { 0xFF6B6B6B };
        juce::Colour diagramLineColour { 0xFF6B6B6B };
        juce::Font diagramFont = defaultStyleFont(10.0f);
        int diagramHeight = 100;
        int sectionGap = 16;

        static juce::Font defaultStyleFont(float height);
    };

    // The card width the preferred height is computed for.
    static constexpr int preferredWidth = 400;

    WarningOverlayPanel();

    // Copies the style unconditionally.
    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    void setTitle(const juce::String& newTitle);
    void setMessage(const juce::String& newMessage);
    void setHint(const juce::String& newHint);

    int getPreferredHeight() const;

    void paint(juce::Graphics& g) override;

private:
    int titleHeight() const;
    juce::TextLayout layoutWrapped(const juce::String& text, float width) const;

    Style style;
    juce::String title, message, hint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WarningOverlayPanel)
};

} // namespace ui_core
