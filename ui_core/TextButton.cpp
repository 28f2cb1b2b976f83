/*
 * Paints a button from a style, picking fill, label and border by state, while the framework
 * button handles clicks and toggling. Changes of style, text or size refresh a cached text
 * rectangle that painting then uses.
 */
#include "ui_core/TextButton.h"

#include "ui_core/ColourRules.h"
#include "ui_core/FontFactory.h"

namespace ui_core
{

juce::Font TextButton::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

TextButton::TextButton(const juce::String& name) : juce::Button(name)
{
    setWantsKeyboardFocus(true);
}

void TextButton::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    textArea = computeTextArea();
    repaint();
}

void TextButton::setText(const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    textArea = computeTextArea();
    repaint();
}

void TextButton::resized()
{
    textArea = computeTextArea();
}

juce::Rectangle<int> TextButton::computeTextArea() const
{
    return { style.paddingX, style.paddingY, juce::jmax(0, getWidth() - 2 * style.paddingX),
             juce::jmax(0, getHeight() - 2 * style.paddingY) };
}

void TextButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    const bool toggled = getToggleState();

    auto fill = withOpacity(style.fillColour, style.fillAlpha);
    if (enabled)
    {
        // For the fill, the toggled state comes first, and press or hover only changes its
        // opacity. Label and border rank a press above it.
        if (toggled)
        {
            const float alpha = down ? style.fillToggledPressedAlpha
                                     : (highlighted ? style.fillToggledHoverAlpha : style.fillToggledAlpha);
            fill = withOpacity(style.fillToggledColour, alpha);
        }
        else if (down)
            fill = withOpacity(style.fillPressedColour, style.fillPressedAlpha);
        else if (highlighted)
            fill = withOpacity(style.fillHoverColour, style.fillHoverAlpha);
    }
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(fill);
    g.fillRoundedRectangle(bounds, style.cornerRadius);

    juce::Colour label = style.labelColour;
    // A transparent toggled colour counts as unset and falls back to the normal label colour, so
    // the text stays visible.
    if (!enabled)
        label = style.labelDisabledColour;
    else if (down)
        label = style.labelPressedColour;
    else if (toggled)
        label = style.labelToggledColour.getAlpha() != 0 ? style.labelToggledColour : style.labelColour;
    else if (highlighted)
        label = style.labelHoverColour;

    auto area = textArea;
    // Covers a paint with an empty cached area; a button smaller than its padding still ends up
    // with an empty one.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        area = computeTextArea();

    g.setColour(label);
    g.setFont(style.font);
    // Upper case affects the drawing only, not the stored text. A minimum scale of 1.0 keeps long
    // labels from being squeezed.
    g.drawFittedText(style.uppercase ? text.toUpperCase() : text, area, juce::Justification(style.justification), 1,
                     1.0f);

    juce::Colour border = style.borderColour;
    if (down)
        border = style.borderPressedColour;
    else if (toggled)
        border = style.borderToggledColour;
    else if (highlighted)
        border = style.borderHoverColour;
    g.setColour(border);
    // The half-pixel inset puts the 1 px stroke on whole pixels: at width 80 it runs from 0.5 to
    // 79.5 and is not clipped.
    g.drawRoundedRectangle(
        { 0.5f, 0.5f, juce::jmax(0.0f, bounds.getWidth() - 1.0f), juce::jmax(0.0f, bounds.getHeight() - 1.0f) },
        style.cornerRadius, 1.0f);
}

} // namespace ui_core
