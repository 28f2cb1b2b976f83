/*
 * Holds a popup menu's look as one style: the colours are copied into the look-and-feel's colour
 * table, the font is handed out on request.
 */
#include "ui_core/ComboBoxPopupLookAndFeel.h"

#include "ui_core/FontFactory.h"

namespace ui_core
{

juce::Font ComboBoxPopupLookAndFeel::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

void ComboBoxPopupLookAndFeel::setStyle(const Style& newStyle)
{
    // A new object already holds the default style, so setting an equal one changes no colours.
    if (newStyle == style)
        return;
    style = newStyle;
    setColour(juce::PopupMenu::backgroundColourId, style.backgroundColour);
    setColour(juce::PopupMenu::textColourId, style.textColour);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, style.highlightedBackgroundColour);
    setColour(juce::PopupMenu::highlightedTextColourId, style.highlightedTextColour);
}

juce::Font ComboBoxPopupLookAndFeel::getPopupMenuFont()
{
    return style.font;
}

} // namespace ui_core
