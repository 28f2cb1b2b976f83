/*
 * Paints the current choice and lets a popup menu change it. A press on the enabled box builds a
 * new menu from the items and opens it without waiting; the picked entry comes back through
 * itemChosen, which stores the id, repaints if it changed and calls onChange. Painting looks the
 * text up by id each time, so the selection is held as an id alone and may name an item that is
 * added later.
 */
#include "ui_core/InlineComboBox.h"

#include "ui_core/ColourRules.h"
#include "ui_core/FontFactory.h"

namespace ui_core
{

juce::Font InlineComboBox::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

InlineComboBox::InlineComboBox(const juce::String& captionText) : caption(captionText)
{
    setSize(100, 40);
}

void InlineComboBox::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    // The menus are drawn by a look-and-feel with its own style, so the popup part has to be
    // handed on separately.
    popupLookAndFeel.setStyle(style.popup);
    repaint();
}

void InlineComboBox::addItem(const juce::String& text, int id)
{
    items.push_back({ text, id });
    repaint();
}

void InlineComboBox::setSelectedId(int id)
{
    if (id == selectedId)
        return;
    selectedId = id;
    repaint();
}

juce::String InlineComboBox::getSelectedText() const
{
    for (const auto& item : items)
        if (item.id == selectedId)
            return item.text;
    return {};
}

void InlineComboBox::enablementChanged()
{
    repaint();
}

void InlineComboBox::paint(juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const float textFactor = textOpacityFactor(enabled);
    const auto bounds = getLocalBounds().toFloat();

    // The hover flag follows the mouse whatever the enabled state, so both are checked here.
    if (hovered && enabled)
    {
        g.setColour(withOpacity(style.hoverFillColour, style.hoverFillAlpha));
        g.fillRoundedRectangle(bounds, style.cornerRadius);
        g.setColour(withOpacity(style.hoverBorderColour, style.hoverBorderAlpha));
        g.drawRoundedRectangle(bounds, style.cornerRadius, style.borderThickness);
    }

    const int innerWidth = juce::jmax(0, getWidth() - 2 * style.paddingX);
    const int innerHeight = juce::jmax(0, getHeight() - 2 * style.paddingY);
    // The caption gets half of what the gap leaves, rounded down, and the value line takes the
    // rest. At the default height of 40 with padding 6 and gap 2, the inner 28 split into 13, 2
    // and 13; an inner height of 27 gives 12, 2 and 13.
    const int captionHeight = juce::jmin(innerHeight, (innerHeight - style.lineGap) / 2);
    const int gap = juce::jmin(style.lineGap, innerHeight - captionHeight);
    const int valueHeight = innerHeight - captionHeight - gap;
    const juce::Justification justification(style.justification);

    if (caption.isNotEmpty())
    {
        g.setColour(withAlphaScaled(style.captionColour, textFactor));
        g.setFont(style.captionFont);
        g.drawText(caption, juce::Rectangle<int>(style.paddingX, style.paddingY, innerWidth, captionHeight),
                   justification, true);
    }

    g.setColour(withAlphaScaled(style.valueColour, textFactor));
    g.setFont(style.valueFont);
    g.drawText(getSelectedText(),
               juce::Rectangle<int>(style.paddingX, style.paddingY + captionHeight + gap, innerWidth, valueHeight),
               justification, true);
}

void InlineComboBox::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void InlineComboBox::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void InlineComboBox::mouseDown(const juce::MouseEvent&)
{
    if (isEnabled())
        showPopupMenu();
}

juce::PopupMenu InlineComboBox::createPopupMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&popupLookAndFeel);
    // The menu can outlive the box. The weak reference then turns null and a late choice is
    // ignored.
    juce::WeakReference<InlineComboBox> weakThis(this);
    for (const auto& item : items)
    {
        // Copied for the action, which must not refer to an element of items because adding an
        // item can move them.
        const int id = item.id;
        juce::PopupMenu::Item entry(item.text);
        // JUCE uses a menu result of 0 for a dismissal without a choice, so item ids should not be
        // 0.
        entry.setID(id)
            .setEnabled(true)
            .setTicked(id == selectedId)
            .setAction(
                [weakThis, id]
                {
                    if (weakThis != nullptr)
                        weakThis->itemChosen(id);
                });
        menu.addItem(std::move(entry));
    }
    return menu;
}

void InlineComboBox::showPopupMenu()
{
    createPopupMenu().showMenuAsync(juce::PopupMenu::Options()
                                        .withTargetComponent(this)
                                        .withTargetScreenArea(getScreenBounds())
                                        .withMinimumWidth(getWidth()));
}

void InlineComboBox::itemChosen(int id)
{
    if (id != selectedId)
    {
        selectedId = id;
        repaint();
    }
    // Called last, so a handler that asks getSelectedId already gets the new id.
    if (onChange)
        onChange(id);
}

} // namespace ui_core
