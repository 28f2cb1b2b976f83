#pragma once

#include "ui_core/ComboBoxPopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <tuple>
#include <vector>

namespace ui_core
{

// A two-line choice field (caption above the selected item's text) that opens a popup menu of
// its items when pressed.
class InlineComboBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Style
    {
        juce::Font valueFont = defaultStyleFont();
        juce::Font captionFont = defaultStyleFont();
        int justification = juce::Justification::centred;
        juce::Colour captionColour { 0xFF808080 };
        juce::Colour valueColour { 0xFFFFFFFF };
        int lineGap = 2;
        juce::Colour hoverFillColour { 0x00000000 };
        float hoverFillAlpha = 0.05f;
        juce::Colour hoverBorderColour { 0xFFD3D3D3 };
        float hoverBorderAlpha = 0.8f;
        float borderThickness = 1.0f;
        float cornerRadius = 4.0f;
        int paddingX = 10;
        int paddingY = 6;
        ComboBoxPopupLookAndFeel::Style popup;

        static juce::Font defaultStyleFont();

        auto tied() const
        {
            return std::tie(valueFont, captionFont, justification, captionColour, valueColour, lineGap, hoverFillColour,
                            hoverFillAlpha, hoverBorderColour, hoverBorderAlpha, borderThickness, cornerRadius,
                            paddingX, paddingY, popup);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    struct Item
    {
        juce::String text;
        int id;
    };

    // A menu still showing is dismissed by the framework with its target component, and it
    // holds the look-and-feel only weakly.
    explicit InlineComboBox(const juce::String& caption);

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    void addItem(const juce::String& text, int id);
    const std::vector<Item>& getItems() const noexcept { return items; }

    // Never calls onChange.
    void setSelectedId(int id);
    int getSelectedId() const noexcept { return selectedId; }

    // The text of the first item with the selected id; empty when none has it.
    juce::String getSelectedText() const;

    // Called with the id the user picked, also when it was already selected.
    std::function<void(int)> onChange;

    juce::PopupMenu createPopupMenu();
    void showPopupMenu();

    ComboBoxPopupLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }

    void paint(juce::Graphics& g) override;
    // Disabled text is drawn dimmer: a change of the enabled state, also a parent's, repaints.
    void enablementChanged() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    void itemChosen(int id);

    Style style;
    juce::String caption;
    std::vector<Item> items;
    int selectedId = -1;
    bool hovered = false;
    ComboBoxPopupLookAndFeel popupLookAndFeel;

    JUCE_DECLARE_WEAK_REFERENCEABLE(InlineComboBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InlineComboBox)
};

} // namespace ui_core
