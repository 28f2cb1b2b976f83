/*
 * Pairs a comparable Style with a button that owns one untinted icon and a tinted copy per state.
 * Callers change the look by passing a whole Style and the picture by passing SVG text. The copies
 * stay null until an icon has been parsed, and such a button draws only its fill and outlines.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <tuple>

namespace ui_core
{

// A square button showing an SVG icon (authored in black) recoloured per state.
class IconButton : public juce::Button
{
public:
    struct Style
    {
        juce::Colour iconColour { 0xFFD3D3D3 };
        juce::Colour iconHoverColour { 0xFFFFFFFF };
        juce::Colour iconPressedColour { 0xFF808080 };
        juce::Colour iconDisabledColour { 0xFF808080 };
        juce::Colour fillColour { 0x00000000 };
        juce::Colour fillHoverColour { 0x00000000 };
        juce::Colour fillPressedColour { 0x00000000 };
        juce::Colour focusOutlineColour { 0x00000000 };
        // Transparent by default, so a toggling button shows its icon in the on state only once a
        // style sets this.
        juce::Colour iconToggledColour { 0x00000000 };
        juce::Colour toggledOutlineColour { 0x00000000 };
        float hoverFillAlpha = 0.0f;
        float pressedFillAlpha = 0.0f;
        float cornerRadius = 6.0f;
        int padding = 6;
        int iconSize = 24;
        bool showFocusOutline = false;

        auto tied() const
        {
            // Each field has to be listed: setStyle would ignore a new style that differs only in
            // a field left out here.
            return std::tie(iconColour, iconHoverColour, iconPressedColour, iconDisabledColour, fillColour,
                            fillHoverColour, fillPressedColour, focusOutlineColour, iconToggledColour,
                            toggledOutlineColour, hoverFillAlpha, pressedFillAlpha, cornerRadius, padding, iconSize,
                            showFocusOutline);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    explicit IconButton(const juce::String& name);

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    void setIconSvg(const juce::String& svgText);

    void resized() override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void rebuildCopies();
    void layoutCopies();
    // The result is not owned by the caller, is null without an icon, and is valid until the
    // copies are next rebuilt.
    juce::Drawable* iconForState(bool highlighted, bool down) const;

    Style style;
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> normalIcon, hoverIcon, pressedIcon, disabledIcon, toggledIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};

} // namespace ui_core
