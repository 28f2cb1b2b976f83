// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <tuple>
#include <vector>

namespace ui_panels
{

// A rounded bar with a soft shadow and an optional border that can lay out a centred row of
// components (not owned). Without items it is only a background.
class HorizontalStrip : public juce::Component
{
public:
    struct Style
    {
        juce::Colour backgroundColour { 0xFF000000 };
        float backgroundAlpha = 1.0f;
        juce::Colour borderColour { 0xFFFFFFFF };
        float borderAlpha = 0.0f;
        float borderThickness = 1.0f;
        float cornerRadius = 8.0f;
        float shadowAlpha = 0.08f;
        int shadowOffsetY = 1;
        int shadowRadius = 2;
        int spacing = 16;
        int paddingX = 12;
        int paddingY = 0;

        auto tied() const
        {
            return std::tie(backgroundColour, backgroundAlpha, borderColour, borderAlpha, borderThickness, cornerRadius,
                            shadowAlpha, shadowOffsetY, shadowRadius, spacing, paddingX, paddingY);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    struct Item
    {
        juce::Component* component = nullptr;
        bool flexible = false;
    };

    HorizontalStrip() = default;

    // Re-runs the item layout and repaints when the record differs; an equal record does nothing.
    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    std::vector<Item> items;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HorizontalStrip)
};

} // namespace ui_panels
