/*
 * Paints a logo by stacking tinted drawables, with a normal and a hover copy held ready for each
 * filled slot. setLayerSvgs parses the sources, rebuildCopies tints them with the colours at the
 * same index, and layoutCopies gives the copies one common transform. setStyle repeats the last
 * two steps and a resize only the layout.
 */
#include "ui_core/MultiLayerLogoButton.h"

#include "ui_core/ColourRules.h"
#include "ui_core/DrawableTint.h"

namespace ui_core
{
namespace
{
// Side of the SVG canvas the layers are authored on, in view-box units.
constexpr float logoCanvasSize = 6.35f;
} // namespace

MultiLayerLogoButton::MultiLayerLogoButton(const juce::String& name) : juce::Button(name)
{
    setWantsKeyboardFocus(false);
}

void MultiLayerLogoButton::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    rebuildCopies();
    layoutCopies();
    repaint();
}

void MultiLayerLogoButton::setLayerSvgs(const juce::StringArray& svgTexts)
{
    for (int i = 0; i < layerCount; ++i)
    {
        auto& layer = layers[static_cast<size_t>(i)];
        // Cleared up front, so a list that is too short or a text that does not parse also empties
        // the slot instead of keeping its old layer.
        layer.source.reset();
        if (i < svgTexts.size() && svgTexts[i].isNotEmpty())
            if (auto xml = juce::parseXML(svgTexts[i]))
                layer.source = juce::Drawable::createFromSVG(*xml);
    }
    rebuildCopies();
    layoutCopies();
    repaint();
}

void MultiLayerLogoButton::resized()
{
    layoutCopies();
}

void MultiLayerLogoButton::rebuildCopies()
{
    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto& layer = layers[i];
        if (layer.source == nullptr)
        {
            layer.normal.reset();
            layer.hover.reset();
            continue;
        }
        layer.normal = recolouredCopy(*layer.source, style.layerColours[i]);
        layer.hover = recolouredCopy(*layer.source, style.layerHoverColours[i]);
    }
}

void MultiLayerLogoButton::layoutCopies()
{
    // Scales the whole canvas instead of fitting each layer to its own bounds, which would lose
    // the layers' alignment. A logoSize of 30 gives 30 / 6.35, about 4.72. At a width of 36 with
    // padding 3, tx is 30 / 2 + 3 - 15 = 3.
    const float scale = static_cast<float>(style.logoSize) / logoCanvasSize;
    const int tx = juce::jmax(0, getWidth() - 2 * style.padding) / 2 + style.padding - style.logoSize / 2;
    const int ty = juce::jmax(0, getHeight() - 2 * style.padding) / 2 + style.padding - style.logoSize / 2;
    const auto transform =
        juce::AffineTransform::scale(scale).translated(static_cast<float>(tx), static_cast<float>(ty));

    for (auto& layer : layers)
        for (auto* copy : { layer.normal.get(), layer.hover.get() })
            if (copy != nullptr)
                copy->setTransform(transform);
}

void MultiLayerLogoButton::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    if (highlighted && style.hoverFillAlpha > 0.0f)
    {
        g.setColour(withOpacity(style.hoverFillColour, style.hoverFillAlpha));
        g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerRadius);
    }
    // Slot 0 is drawn first and so lies at the bottom; empty slots have no copies and are skipped.
    for (const auto& layer : layers)
        if (auto* copy = highlighted ? layer.hover.get() : layer.normal.get())
            copy->draw(g, 1.0f);
}

} // namespace ui_core
