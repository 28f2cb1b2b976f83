/*
 * Draws one line of text inside padded bounds, with an optional background and focus outline. The
 * text rectangle is recomputed when the style, text or size changes, and painting reads the stored
 * result. Setters ignore equal values, so repeated calls with the same content cause no repaint.
 */
#include "ui_core/TextLabel.h"

#include "ui_core/FontFactory.h"

#include <cmath>

namespace ui_core
{

juce::Font TextLabel::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

TextLabel::TextLabel(const juce::String& initialText) : text(initialText)
{
    // The second false extends the click-through to child components.
    setInterceptsMouseClicks(false, false);
}

void TextLabel::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    textArea = computeTextArea();
    repaint();
}

void TextLabel::setText(const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    textArea = computeTextArea();
    repaint();
}

// Takes the larger of the minimum height and the font height plus both paddings, then rounds up so
// no fraction of a pixel is lost. With paddingY 4, a font height of 14.5 and minHeight 20, the
// content needs 22.5 and the result is 23.
int TextLabel::getPreferredHeight() const
{
    const float contentHeight = static_cast<float>(2 * style.paddingY) + style.font.getHeight();
    return static_cast<int>(std::ceil(juce::jmax(static_cast<float>(style.minHeight), contentHeight)));
}

void TextLabel::resized()
{
    textArea = computeTextArea();
}

void TextLabel::focusGained(FocusChangeType)
{
    if (style.showFocusOutline)
        repaint();
}

void TextLabel::focusLost(FocusChangeType)
{
    if (style.showFocusOutline)
        repaint();
}

// Clamping keeps the size from going negative: with paddingX 10, a width of 100 leaves 80, and a
// width of 15 leaves 0.
juce::Rectangle<int> TextLabel::computeTextArea() const
{
    return { style.paddingX, style.paddingY, juce::jmax(0, getWidth() - 2 * style.paddingX),
             juce::jmax(0, getHeight() - 2 * style.paddingY) };
}

void TextLabel::enablementChanged()
{
    repaint();
}

void TextLabel::paint(juce::Graphics& g)
{
    if (style.backgroundColour.getAlpha() != 0)
    {
        g.setColour(style.backgroundColour);
        g.fillRect(getLocalBounds());
    }

    if (style.showFocusOutline && hasKeyboardFocus(true))
    {
        // The rectangle is grown by half the thickness on each side, which centres the line on the
        // component's edge. For t = 2 it starts at -1 and the line covers -1 to 1.
        const float t = style.focusOutlineThickness;
        g.setColour(style.focusOutlineColour);
        g.drawRect(juce::Rectangle<float>(-t / 2.0f, -t / 2.0f, juce::jmax(0.0f, static_cast<float>(getWidth()) + t),
                                          juce::jmax(0.0f, static_cast<float>(getHeight()) + t)),
                   t);
    }

    auto area = textArea;
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        area = computeTextArea();

    g.setColour(isEnabled() ? style.textColour : style.disabledTextColour);
    g.setFont(style.font);
    // One line at a minimum scale of 1.0 means long text is shortened with an ellipsis, not
    // squeezed. Upper-casing happens on a copy, so getText keeps the original spelling.
    g.drawFittedText(style.uppercase ? text.toUpperCase() : text, area, juce::Justification(style.justification), 1,
                     1.0f);
}

} // namespace ui_core
