#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>

namespace ui_core
{

// A rotary slider painted as a shaded disc with a rounded pointer, a track arc, a value arc,
// a hover glow and an optional dashed focus ring. Value handling is the framework slider's.
class Rotary3DKnob : public juce::Slider
{
public:
    struct Style
    {
        juce::Colour trackColour { 0x00000000 };
        juce::Colour valueArcColour { 0x00000000 };
        float trackThickness = 3.0f;
        // Radians from three o'clock, clockwise on screen.
        float startAngle = 2.3561945f;
        float endAngle = 7.0685835f;
        float pointerWidth = 2.0f;
        bool showFocusRing = false;
        juce::Colour bodyColour { 0x00000000 };
        juce::Colour pointerColour { 0x00000000 };

        auto tied() const
        {
            return std::tie(trackColour, valueArcColour, trackThickness, startAngle, endAngle, pointerWidth,
                            showFocusRing, bodyColour, pointerColour);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    // Track colour used when the style's track colour is fully transparent: grey x 0.7692308.
    static constexpr juce::uint32 fallbackTrackArgb = 0xFF626262;

    Rotary3DKnob();

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    double normalisedValue() const;

    Style style;
    bool hovered = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rotary3DKnob)
};

} // namespace ui_core
