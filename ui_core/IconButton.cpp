/*
 * Draws a button from one SVG icon, keeping five tinted copies ready so that painting only has to
 * pick one. A new style or icon runs rebuildCopies, then layoutCopies, then a repaint; a resize
 * only runs layoutCopies. The order matters because new copies come from the untransformed source
 * icon and have no placement yet.
 */
#include "ui_core/IconButton.h"

#include "ui_core/ColourRules.h"
#include "ui_core/DrawableTint.h"

namespace ui_core
{
namespace
{
bool hasFocusWithin(const juce::Component& component)
{
    // Passing true also counts focus held by a child component.
    return component.hasKeyboardFocus(true);
}
} // namespace

IconButton::IconButton(const juce::String& name) : juce::Button(name)
{
    setWantsKeyboardFocus(true);
}

void IconButton::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    rebuildCopies();
    layoutCopies();
    repaint();
}

void IconButton::setIconSvg(const juce::String& svgText)
{
    // Dropped before parsing, so text that is not valid XML leaves the button without an icon
    // rather than with the previous one.
    icon.reset();
    if (auto xml = juce::parseXML(svgText))
        icon = juce::Drawable::createFromSVG(*xml);
    rebuildCopies();
    layoutCopies();
    repaint();
}

void IconButton::resized()
{
    layoutCopies();
}

void IconButton::rebuildCopies()
{
    if (icon == nullptr)
    {
        normalIcon.reset();
        hoverIcon.reset();
        pressedIcon.reset();
        disabledIcon.reset();
        toggledIcon.reset();
        return;
    }
    normalIcon = recolouredCopy(*icon, style.iconColour);
    hoverIcon = recolouredCopy(*icon, style.iconHoverColour);
    pressedIcon = recolouredCopy(*icon, style.iconPressedColour);
    disabledIcon = recolouredCopy(*icon, style.iconDisabledColour);
    toggledIcon = recolouredCopy(*icon, style.iconToggledColour);
}

void IconButton::layoutCopies()
{
    const int p = style.padding;
    const int s = style.iconSize;
    if (s <= 0)
        return;

    // Centres a square of iconSize inside the padding with whole-pixel division. At a width of 36
    // with padding 6 and size 24, x is 6 + 24 / 2 - 24 / 2 = 6.
    const juce::Rectangle<int> iconArea(p + juce::jmax(0, getWidth() - 2 * p) / 2 - s / 2,
                                        p + juce::jmax(0, getHeight() - 2 * p) / 2 - s / 2, s, s);
    for (auto* copy : { normalIcon.get(), hoverIcon.get(), pressedIcon.get(), disabledIcon.get(), toggledIcon.get() })
        if (copy != nullptr)
            copy->setTransformToFit(iconArea.toFloat(), juce::RectanglePlacement::centred);
}

juce::Drawable* IconButton::iconForState(bool highlighted, bool down) const
{
    // The order of the checks is the priority: disabled beats toggled, toggled beats pressed,
    // pressed beats hover. A toggled button therefore keeps its icon while held down.
    if (!isEnabled())
        return disabledIcon.get();
    if (getToggleState())
        return toggledIcon.get();
    if (down)
        return pressedIcon.get();
    if (highlighted)
        return hoverIcon.get();
    return normalIcon.get();
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();

    juce::Colour fill = style.fillColour;
    if (!isEnabled())
        fill = juce::Colours::transparentBlack;
    else if (down)
        fill = withOpacity(style.fillPressedColour, style.pressedFillAlpha);
    else if (highlighted)
        fill = withOpacity(style.fillHoverColour, style.hoverFillAlpha);
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, style.cornerRadius);

    if (auto* drawable = iconForState(highlighted, down))
        drawable->draw(g, 1.0f);

    // Inset by half a pixel because a stroke is centred on its path: at a width of 36 the path
    // runs from 0.5 to 35.5 and the one-pixel line stays inside the bounds.
    const juce::Rectangle<float> outline(0.5f, 0.5f, juce::jmax(0.0f, bounds.getWidth() - 1.0f),
                                         juce::jmax(0.0f, bounds.getHeight() - 1.0f));
    if (style.showFocusOutline && hasFocusWithin(*this))
    {
        g.setColour(style.focusOutlineColour);
        g.drawRoundedRectangle(outline, style.cornerRadius, 1.0f);
    }
    // Drawn last on the same path, so this outline lies over the focus outline when both apply.
    if (getToggleState())
    {
        g.setColour(style.toggledOutlineColour);
        g.drawRoundedRectangle(outline, style.cornerRadius, 1.0f);
    }
}

} // namespace ui_core
