// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui_panels/HorizontalStrip.h"

#include "ui_core/ColourRules.h"

namespace ui_panels
{

// Paints a bar from its style record and lays out the visible items in one centred row. A changed
// style triggers both layout and repaint, since it holds spacing and padding as well as colours.
// The item list is a plain public vector, so a change to it reaches the layout only when resized()
// runs again.
void HorizontalStrip::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    resized();
    repaint();
}

void HorizontalStrip::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Path path;
    if (style.cornerRadius > 0.0f)
        path.addRoundedRectangle(bounds, style.cornerRadius);
    else
        path.addRectangle(bounds);

    // Drawn first so that the fill covers the part of the shadow lying under the bar.
    if (style.shadowAlpha > 0.0f)
        juce::DropShadow(ui_core::withOpacity(juce::Colours::black, style.shadowAlpha), style.shadowRadius,
                         { 0, style.shadowOffsetY })
            .drawForPath(g, path);

    g.setColour(ui_core::withOpacity(style.backgroundColour, style.backgroundAlpha));
    g.fillPath(path);

    if (style.borderAlpha > 0.0f)
    {
        g.setColour(ui_core::withOpacity(style.borderColour, style.borderAlpha));
        g.strokePath(path, juce::PathStrokeType(style.borderThickness));
    }
}

void HorizontalStrip::resized()
{
    if (items.empty())
        return;

    int availW = juce::jmax(0, getWidth() - 2 * style.paddingX);
    const int availH = juce::jmax(0, getHeight() - 2 * style.paddingY);

    // A fixed item keeps the width it already has; a width of 0 counts as 100.
    const auto fixedWidth = [](const juce::Component& c) { return c.getWidth() == 0 ? 100 : c.getWidth(); };

    int count = 0, flexCount = 0, fixedSum = 0;
    for (const auto& item : items)
    {
        if (item.component == nullptr || !item.component->isVisible())
            continue;
        ++count;
        if (item.flexible)
            ++flexCount;
        else
            fixedSum += fixedWidth(*item.component);
    }

    const int gaps = juce::jmax(0, count - 1) * style.spacing;
    int flexW = 0;
    if (flexCount > 0)
    {
        flexW = (availW - fixedSum - gaps) / flexCount;
        availW -= flexW * flexCount;
    }

    // At width 400 with the default style, one fixed item of 100 and two flexible ones give flexW
    // = (376 - 100 - 32) / 2 = 122, so x starts at 12. Without flexible items the spare width is
    // split between both sides.
    int x = style.paddingX + (availW - fixedSum - gaps) / 2;
    for (const auto& item : items)
    {
        if (item.component == nullptr || !item.component->isVisible())
            continue;
        const int w = item.flexible ? flexW : fixedWidth(*item.component);
        item.component->setBounds(x, style.paddingY, w, availH);
        x += w + style.spacing;
    }
}

} // namespace ui_panels
