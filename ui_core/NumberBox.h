#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

namespace ui_core
{

// A compact numeric field: a label line above a value line. Vertical drags change the value
// (Shift for fine steps); a click opens an inline text field.
class NumberBox : public juce::Slider
{
public:
    struct Style
    {
        juce::Font valueFont = defaultStyleFont();
        juce::Font labelFont = defaultStyleFont();
        int justification = juce::Justification::centred;
        juce::Colour labelColour { 0xFF808080 };
        juce::Colour valueColour { 0xFFFFFFFF };
        juce::Colour editingTextColour { 0xFFFFFFFF };
        int lineGap = 2;
        juce::Colour fillColour { 0x00000000 };
        float fillAlpha = 0.0f;
        juce::Colour hoverFillColour { 0x00000000 };
        float hoverFillAlpha = 0.05f;
        juce::Colour dragFillColour { 0x00000000 };
        float dragFillAlpha = 0.1f;
        juce::Colour editingFillColour { 0xFF000000 };
        float editingFillAlpha = 0.3f;
        juce::Colour borderColour { 0x00000000 };
        float borderAlpha = 0.0f;
        juce::Colour hoverBorderColour { 0xFFD3D3D3 };
        float hoverBorderAlpha = 0.8f;
        juce::Colour editingBorderColour { 0xFFFFFFFF };
        float editingBorderAlpha = 0.5f;
        float borderThickness = 1.0f;
        float cornerRadius = 4.0f;
        int paddingX = 10;
        int paddingY = 6;
        float dragPixelsPerStep = 4.0f;
        juce::String suffix { " samples" };

        static juce::Font defaultStyleFont();

        auto tied() const
        {
            return std::tie(valueFont, labelFont, justification, labelColour, valueColour, editingTextColour, lineGap,
                            fillColour, fillAlpha, hoverFillColour, hoverFillAlpha, dragFillColour, dragFillAlpha,
                            editingFillColour, editingFillAlpha, borderColour, borderAlpha, hoverBorderColour,
                            hoverBorderAlpha, editingBorderColour, editingBorderAlpha, borderThickness, cornerRadius,
                            paddingX, paddingY, dragPixelsPerStep, suffix);
        }
        bool operator==(const Style& other) const { return tied() == other.tied(); }
        bool operator!=(const Style& other) const { return !(*this == other); }
    };

    explicit NumberBox(const juce::String& label);
    ~NumberBox() override;

    void setStyle(const Style& newStyle);
    const Style& getStyle() const noexcept { return style; }

    std::function<void(double)> onValueChange;

    // Opens the inline editor over the value line; does nothing while already editing.
    void startTextEditing();

    bool isEditing() const noexcept { return editing; }
    bool isDragging() const noexcept { return dragging; }
    // The value as shown, without the suffix.
    juce::String formatValue() const;

    juce::Rectangle<float> getLabelArea() const;
    juce::Rectangle<float> getValueArea() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void valueChanged() override;
    void enablementChanged() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    struct Layout
    {
        juce::Rectangle<float> labelArea, valueArea;
    };

    Layout computeLayout() const;
    bool hasWholeNumberInterval() const;
    void commitEdit();
    void cancelEdit();
    void closeEditor();

    Style style;
    juce::String label;
    bool hovered = false;
    bool dragging = false;
    bool editing = false;
    int dragStartY = 0;
    double dragStartValue = 0.0;
    bool fineDrag = false;
    // Open from the moment a press becomes a drag until the release, so that the parameter
    // behind the box sees one change gesture per drag.
    std::optional<juce::Slider::ScopedDragNotification> dragGesture;
    std::unique_ptr<juce::TextEditor> inlineEditor;
    // An editor closed from inside its own callback lives on until that callback has returned.
    std::unique_ptr<juce::TextEditor> retiredEditor;

    JUCE_DECLARE_WEAK_REFERENCEABLE(NumberBox)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NumberBox)
};

} // namespace ui_core
