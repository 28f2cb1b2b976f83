#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <tuple>

namespace ui_core
{

// The logo: up to six SVG layers (authored in black on a 6.35 x 6.35 canvas), each recoloured
// and drawn over one another.
class MultiLayerLogoButton : public juce::Button
{
public:
    static constexpr int layerCount = 6;

    struct Style
    {
        std::array<juce::Colour, layerCount> layerColours {};
        std::array<juce::Colour, layerCount> layerHoverColours {};
        int logoSize = 30;
        int padding = 3;
        float cornerRadius = 8.0f;
        juce::Colour hoverFillColour { 0x00000000 };
        float hoverFillAlpha = 0.0f;

        auto tied() const
        {
            return std::tie(layerColours, layerHoverColours, logoSize, padding, cornerRadius, hoverFillColour,
                            hoverFillAlpha);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    explicit MultiLayerLogoButton(const juce::String& name);

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    // One text per slot in order; an empty text leaves its slot empty. Extra texts are ignored.
    void setLayerSvgs(const juce::StringArray& svgTexts);

    void resized() override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    struct Layer
    {
        std::unique_ptr<juce::Drawable> source, normal, hover;
    };

    void rebuildCopies();
    void layoutCopies();

    Style style;
    std::array<Layer, layerCount> layers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MultiLayerLogoButton)
};

} // namespace ui_core
