#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <tuple>

namespace ui_core
{

// Shared behaviour of the read-only parameter readouts: the shape with rounded lower corners,
// the state colours, the two text rows and the highlight that follows the pointer and the
// linked controls. Parameter notifications may arrive on any thread; they only store the value
// and post a repaint.
class ParameterDisplay : public juce::Component,
                         public juce::SettableTooltipClient,
                         public juce::AudioProcessorValueTreeState::Listener,
                         private juce::Timer,
                         private juce::AsyncUpdater
{
public:
    struct Style
    {
        juce::Font valueFont = defaultStyleFont();
        juce::Font captionFont = defaultStyleFont();
        juce::Colour captionColour { 0xFF808080 };
        juce::Colour valueColour { 0xFFFFFFFF };
        juce::Colour fillColour { 0x00000000 };
        float fillAlpha = 0.0f;
        juce::Colour hoverFillColour { 0xFF555555 };
        float hoverFillAlpha = 0.3f;
        juce::Colour pressedFillColour { 0xFF808080 };
        float pressedFillAlpha = 0.4f;
        juce::Colour outlineColour { 0xFFD3D3D3 };
        float outlineAlpha = 0.5f;
        float outlineThickness = 1.0f;
        float cornerRadius = 4.0f;
        int paddingX = 10;
        int paddingY = 6;

        static juce::Font defaultStyleFont();

        auto tied() const
        {
            return std::tie(valueFont, captionFont, captionColour, valueColour, fillColour, fillAlpha, hoverFillColour,
                            hoverFillAlpha, pressedFillColour, pressedFillAlpha, outlineColour, outlineAlpha,
                            outlineThickness, cornerRadius, paddingX, paddingY);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    // Integer rows of the caption and value lines.
    struct TextRows
    {
        int innerWidth;
        int captionHeight;
        int valueTop;
        int valueHeight;
    };

    ~ParameterDisplay() override;

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    std::function<void()> onHoverStart;
    std::function<void()> onHoverEnd;
    std::function<bool()> linkedHoverA;
    std::function<bool()> linkedHoverB;

    bool isHovered() const noexcept { return hovered; }
    bool isHighlighted() const noexcept { return highlighted; }
    bool isPressed() const noexcept { return pressed; }
    bool isPolling() const { return isTimerRunning(); }

    // One highlight poll with the given pointer state; the timer calls it with the real pointer.
    void updateHighlight(bool pointerInside);

    TextRows computeTextRows() const;
    juce::Path createShape() const;

    void paint(juce::Graphics& g) override;
    // Disabled text is drawn dimmer: a change of the enabled state, also a parent's, repaints.
    void enablementChanged() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    ParameterDisplay(juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds);

    // Draws the captions and values into the rows, with text colours already scaled for the
    // enabled state.
    virtual void paintTexts(juce::Graphics& g, const TextRows& rows, juce::Colour captionColour,
                            juce::Colour valueColour) const = 0;

    void drawCentred(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                     juce::Colour colour) const;

    // Safe from any thread.
    void requestRepaint();

    // Called by subclasses once their own members exist, and in their destructors, so that no
    // notification reaches a half-built or half-destroyed object.
    void startListening();
    void stopListening();

    juce::AudioProcessorValueTreeState& parameters;

private:
    static constexpr int pollIntervalMs = 100;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    bool isPointerInside() const;

    Style style;
    juce::StringArray ids;
    bool hovered = false;
    bool highlighted = false;
    bool pressed = false;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParameterDisplay)
};

} // namespace ui_core
