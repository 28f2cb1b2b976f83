/*
 * Edits a number by vertical dragging or by typing into a text field that opens over the value. A
 * press records an anchor, moving past a threshold opens a drag gesture, and a release without
 * movement opens the editor instead. Both ways snap to the interval, limit to the range and set
 * the value synchronously inside a gesture, so listeners hear start, change and end in that order.
 * The editing flag keeps dragging out while the editor is open, and commitEdit and cancelEdit both
 * finish in closeEditor.
 */
#include "ui_core/NumberBox.h"

#include "ui_core/ColourRules.h"
#include "ui_core/FontFactory.h"

#include <cmath>

namespace ui_core
{
namespace
{
// Slightly below 1, so an interval of 1 that carries a small floating-point error still counts as
// whole.
constexpr double wholeNumberInterval = 0.999999999;
constexpr float dragThresholdPixels = 2.0f;
// Fine dragging needs ten times the distance per unit.
constexpr float fineDragScale = 0.1f;

void drawLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
              juce::Colour colour, int justification)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, area, juce::Justification(justification), true);
}
} // namespace

juce::Font NumberBox::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

NumberBox::NumberBox(const juce::String& labelText) : juce::Slider(LinearVertical, NoTextBox), label(labelText)
{
    setRange(0.0, 1024.0, 1.0);
    setValue(0.0, juce::dontSendNotification);
    setSize(80, 40);
}

NumberBox::~NumberBox()
{
    // Detached first, so a focus loss while the editor is torn down does not call back into a box
    // that is being destroyed.
    if (inlineEditor != nullptr)
    {
        inlineEditor->onReturnKey = nullptr;
        inlineEditor->onEscapeKey = nullptr;
        inlineEditor->onFocusLost = nullptr;
    }
}

void NumberBox::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

bool NumberBox::hasWholeNumberInterval() const
{
    return getInterval() >= wholeNumberInterval;
}

juce::String NumberBox::formatValue() const
{
    const double value = getValue();
    // Whole-number mode prints no decimals, otherwise there are two: with an interval of 0.5, 12.5
    // reads 12.50.
    if (hasWholeNumberInterval())
        return juce::String(static_cast<juce::int64>(std::round(value)));
    return juce::String(value, 2);
}

NumberBox::Layout NumberBox::computeLayout() const
{
    const float innerWidth = static_cast<float>(juce::jmax(0, getWidth() - 2 * style.paddingX));
    const float innerHeight = static_cast<float>(juce::jmax(0, getHeight() - 2 * style.paddingY));
    const float lineGap = static_cast<float>(style.lineGap);
    // Label and value share equally what the gap leaves, in fractions of a pixel: an inner height
    // of 27 with a gap of 2 gives 12.5 each.
    const float labelHeight = juce::jmin(innerHeight, (innerHeight - lineGap) / 2.0f);
    const float gap = juce::jmin(lineGap, innerHeight - labelHeight);
    const float valueHeight = innerHeight - labelHeight - gap;
    const float left = static_cast<float>(style.paddingX);
    const float top = static_cast<float>(style.paddingY);
    return { { left, top, innerWidth, labelHeight }, { left, top + labelHeight + gap, innerWidth, valueHeight } };
}

juce::Rectangle<float> NumberBox::getLabelArea() const
{
    return computeLayout().labelArea;
}

juce::Rectangle<float> NumberBox::getValueArea() const
{
    return computeLayout().valueArea;
}

void NumberBox::paint(juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const float textFactor = textOpacityFactor(enabled);

    juce::Colour fill = withOpacity(style.fillColour, style.fillAlpha);
    juce::Colour border = withOpacity(style.borderColour, style.borderAlpha);
    // Editing takes precedence over dragging, and dragging over hover, though a drag borrows the
    // hover border. A disabled box keeps the resting colours.
    if (enabled)
    {
        if (editing)
        {
            fill = withOpacity(style.editingFillColour, style.editingFillAlpha);
            border = withOpacity(style.editingBorderColour, style.editingBorderAlpha);
        }
        else if (dragging || hovered)
        {
            fill = dragging ? withOpacity(style.dragFillColour, style.dragFillAlpha)
                            : withOpacity(style.hoverFillColour, style.hoverFillAlpha);
            border = withOpacity(style.hoverBorderColour, style.hoverBorderAlpha);
        }
    }

    const auto bounds = getLocalBounds().toFloat();
    if (fill.getAlpha() > 0)
    {
        g.setColour(fill);
        g.fillRoundedRectangle(bounds, style.cornerRadius);
    }
    if (border.getAlpha() > 0)
    {
        g.setColour(border);
        g.drawRoundedRectangle(bounds, style.cornerRadius, style.borderThickness);
    }

    // The editor shows the number itself, so drawing the text as well would put it there twice.
    if (editing)
        return;

    const auto layout = computeLayout();
    if (label.isNotEmpty())
        drawLine(g, label, layout.labelArea, style.labelFont, withAlphaScaled(style.labelColour, textFactor),
                 style.justification);
    drawLine(g, formatValue() + style.suffix, layout.valueArea, style.valueFont,
             withAlphaScaled(style.valueColour, textFactor), style.justification);
}

void NumberBox::resized()
{
    if (editing && inlineEditor != nullptr)
        inlineEditor->setBounds(computeLayout().valueArea.toNearestInt());
}

void NumberBox::valueChanged()
{
    // JUCE calls valueChanged from setValue unless told dontSendNotification, so silent changes do
    // not reach this callback.
    if (onValueChange)
        onValueChange(getValue());
    repaint();
}

void NumberBox::enablementChanged()
{
    juce::Slider::enablementChanged();
    if (!isEnabled())
    {
        // A drag cut short by disabling still ends its gesture.
        dragging = false;
        dragGesture.reset();
    }
}

void NumberBox::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NumberBox::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NumberBox::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled() || editing)
        return;
    // Only the anchor is stored here. The gesture waits for the threshold, so a plain click does
    // not announce a drag.
    dragStartY = event.getPosition().y;
    dragStartValue = getValue();
    dragging = false;
    fineDrag = event.mods.isShiftDown();
    repaint();
}

void NumberBox::mouseDrag(const juce::MouseEvent& event)
{
    if (editing || !isEnabled())
        return;

    const bool shiftHeld = event.mods.isShiftDown();
    if (dragging && shiftHeld != fineDrag)
    {
        // Re-anchor so switching between coarse and fine steps does not make the value jump.
        dragStartY = event.getPosition().y;
        dragStartValue = getValue();
        fineDrag = shiftHeld;
    }

    // The y axis points down, so moving up gives a positive distance and raises the value.
    const float distance = static_cast<float>(dragStartY - event.getPosition().y);
    if (!dragging)
    {
        // Up to 2 pixels either way, no drag starts. The anchor stays put when one does, so those
        // first pixels count towards the value.
        if (std::abs(distance) <= dragThresholdPixels)
            return;
        dragging = true;
        // Announces the drag start now and the drag end when it is reset, which mouseUp and
        // enablementChanged both do.
        dragGesture.emplace(*this);
        repaint();
    }

    // With 4 pixels per step, moving up 40 pixels from 50 gives 60. With Shift the divisor becomes
    // 40 and the same move gives 51.
    const float divisor = fineDrag ? style.dragPixelsPerStep / fineDragScale : style.dragPixelsPerStep;
    // Worked out from the anchor and not from the previous event, so rounding to the interval does
    // not add up over a long drag.
    double value = dragStartValue + static_cast<double>(distance / divisor);
    value = juce::jlimit(getMinimum(), getMaximum(), value);
    const double interval = getInterval();
    // An interval of 0 means a continuous range, and dividing by it has to be avoided.
    if (interval > 0.0)
        value = std::round(value / interval) * interval;
    // Delivered at once, so the change lands inside the open gesture.
    setValue(value, juce::sendNotificationSync);
}

void NumberBox::mouseUp(const juce::MouseEvent& event)
{
    if (editing)
        return;
    // Any movement rules out a click: a press that travelled 1 or 2 pixels neither drags nor opens
    // the editor.
    const bool mouseMoved = event.mouseWasDraggedSinceMouseDown() || event.getDistanceFromDragStart() != 0;
    if (isEnabled() && !dragging && !mouseMoved)
        startTextEditing();
    dragging = false;
    dragGesture.reset();
    repaint();
}

void NumberBox::mouseDoubleClick(const juce::MouseEvent&)
{
    if (isEnabled() && !editing)
        startTextEditing();
}

void NumberBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The wheel does not change the value; let the parent scroll instead.
    juce::Component::mouseWheelMove(event, wheel);
}

void NumberBox::startTextEditing()
{
    if (editing)
        return;
    editing = true;

    inlineEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *inlineEditor;
    editor.setFont(style.valueFont);
    editor.applyFontToAllText(style.valueFont);
    editor.setColour(juce::TextEditor::textColourId, style.editingTextColour);
    editor.applyColourToAllText(style.editingTextColour);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setJustification(juce::Justification::centred);
    // The length limits fit the default maximum, which prints as 1024 or 1024.00, 4 and 7
    // characters. A minus sign cannot be typed. A dot can, even for whole numbers, and commitEdit
    // then rounds.
    editor.setInputRestrictions(hasWholeNumberInterval() ? 5 : 7, "0123456789.");
    editor.setText(formatValue(), juce::dontSendNotification);
    editor.selectAll();

    // Return and loss of focus both commit; only Escape discards the text.
    juce::WeakReference<NumberBox> weakThis(this);
    editor.onReturnKey = [weakThis]
    {
        if (weakThis != nullptr)
            weakThis->commitEdit();
    };
    editor.onFocusLost = [weakThis]
    {
        if (weakThis != nullptr)
            weakThis->commitEdit();
    };
    editor.onEscapeKey = [weakThis]
    {
        if (weakThis != nullptr)
            weakThis->cancelEdit();
    };

    editor.setBounds(computeLayout().valueArea.toNearestInt());
    addAndMakeVisible(editor);
    // JUCE expects a component to be showing when it grabs the focus, so elsewhere the editor
    // opens unfocused.
    if (isShowing())
        editor.grabKeyboardFocus();
    repaint();
}

void NumberBox::commitEdit()
{
    if (!editing || inlineEditor == nullptr)
        return;

    // Text that does not start with a number, such as an empty field, reads as 0. With the default
    // range and interval, 12.6 becomes 13 and 2000 becomes 1024.
    double value = inlineEditor->getText().getDoubleValue();
    const double interval = getInterval();
    if (interval > 0.0)
        value = std::round(value / interval) * interval;
    // Limited after snapping, so rounding cannot carry the result past either end.
    value = juce::jlimit(getMinimum(), getMaximum(), value);
    {
        // One gesture per typed commit, with the change delivered inside it.
        const juce::Slider::ScopedDragNotification gesture(*this);
        setValue(value, juce::sendNotificationSync);
    }
    closeEditor();
}

void NumberBox::cancelEdit()
{
    if (!editing || inlineEditor == nullptr)
        return;
    closeEditor();
}

void NumberBox::closeEditor()
{
    // Cleared before the removal, because taking out a focused child can report a focus loss, and
    // that would commit an edit that was just cancelled.
    inlineEditor->onReturnKey = nullptr;
    inlineEditor->onEscapeKey = nullptr;
    inlineEditor->onFocusLost = nullptr;
    removeChildComponent(inlineEditor.get());
    // This often runs inside one of the editor's own callbacks, so the editor must not be deleted
    // yet. It is parked here, which also leaves inlineEditor null, and a message posted below
    // deletes it later. If the box goes first, the weak reference is null and the member frees the
    // editor.
    retiredEditor = std::move(inlineEditor);
    editing = false;

    juce::WeakReference<NumberBox> weakThis(this);
    juce::MessageManager::callAsync(
        [weakThis]
        {
            if (weakThis != nullptr)
                weakThis->retiredEditor.reset();
        });
    repaint();
}

} // namespace ui_core
