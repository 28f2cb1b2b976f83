/*
 * Paints a two-row readout and keeps it current while its parameters change on other threads. A
 * notification ends in requestRepaint, which posts an async update, and the message thread later
 * repaints from handleAsyncUpdate. Highlighting takes a separate path: the pointer's entry starts
 * a timer, and every tick compares the pointer and the linked controls with the stored flag, so
 * hover callbacks run on changes alone. Painting lays a state-dependent fill and outline under the
 * rows from computeTextRows and leaves the texts to the subclass.
 */
#include "ui_core/ParameterDisplay.h"

#include "ui_core/ColourRules.h"
#include "ui_core/FontFactory.h"

namespace ui_core
{
namespace
{
// Fraction of the corner radius at which the cubic control points sit.
constexpr float cornerControl = 0.45f;
constexpr int maxRowGap = 2;
} // namespace

juce::Font ParameterDisplay::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

ParameterDisplay::ParameterDisplay(juce::AudioProcessorValueTreeState& state, juce::StringArray parameterIds)
    : parameters(state), ids(std::move(parameterIds))
{
}

ParameterDisplay::~ParameterDisplay()
{
    stopTimer();
    stopListening();
    // Comes after stopListening, because a notification arriving after the cancel could post a new
    // update to an object that is going away.
    cancelPendingUpdate();
}

void ParameterDisplay::startListening()
{
    // The flag keeps registration and removal paired. A subclass destructor stops listening first,
    // and the base destructor's second call then does nothing.
    if (listening)
        return;
    for (const auto& id : ids)
        parameters.addParameterListener(id, this);
    listening = true;
}

void ParameterDisplay::stopListening()
{
    if (!listening)
        return;
    for (const auto& id : ids)
        parameters.removeParameterListener(id, this);
    listening = false;
}

void ParameterDisplay::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

void ParameterDisplay::requestRepaint()
{
    // Triggers that arrive before the message thread gets to run are merged, so a burst of changes
    // costs one repaint.
    triggerAsyncUpdate();
}

void ParameterDisplay::handleAsyncUpdate()
{
    repaint();
}

juce::Path ParameterDisplay::createShape() const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Each radius is limited to half its side, so the two lower corners can meet but not cross. A
    // 120 x 40 box with radius 30 gets rx 30 and ry 20.
    const float rx = juce::jmin(w / 2.0f, style.cornerRadius);
    const float ry = juce::jmin(h / 2.0f, style.cornerRadius);

    juce::Path shape;
    shape.startNewSubPath(0.0f, 0.0f);
    shape.lineTo(w, 0.0f);
    shape.lineTo(w, h - ry);
    shape.cubicTo(w, h - cornerControl * ry, w - cornerControl * rx, h, w - rx, h);
    shape.lineTo(rx, h);
    shape.cubicTo(cornerControl * rx, h, 0.0f, h - cornerControl * ry, 0.0f, h - ry);
    shape.closeSubPath();
    return shape;
}

// Splits the padded height into caption, gap and value, with the gap taken from the value's half.
// At 120 x 40 with the default padding, the inner area is 100 x 28, the caption gets 14, the gap
// 2, and the value row starts at 22 with height 12. Boxes smaller than their padding give zero
// sizes, not negative ones.
ParameterDisplay::TextRows ParameterDisplay::computeTextRows() const
{
    int innerWidth = getWidth() - 2 * style.paddingX;
    if (innerWidth < 1)
        innerWidth = 0;
    int innerHeight = getHeight() - 2 * style.paddingY;
    if (innerHeight < 1)
        innerHeight = 0;
    const int captionHeight = innerHeight / 2;
    const int rest = innerHeight - captionHeight;
    const int gap = juce::jmin(rest, maxRowGap);
    return { innerWidth, captionHeight, style.paddingY + captionHeight + gap, rest - gap };
}

void ParameterDisplay::paint(juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const float textFactor = textOpacityFactor(enabled);

    juce::Colour fill = withOpacity(style.fillColour, style.fillAlpha);
    // A disabled display keeps the plain fill whatever its pointer flags say; otherwise a press
    // outranks hover and highlight.
    if (enabled)
    {
        if (pressed)
            fill = withOpacity(style.pressedFillColour, style.pressedFillAlpha);
        else if (hovered || highlighted)
            fill = withOpacity(style.hoverFillColour, style.hoverFillAlpha);
    }

    const auto shape = createShape();
    g.setColour(fill);
    g.fillPath(shape);

    if (enabled && (hovered || highlighted))
    {
        g.setColour(withOpacity(style.outlineColour, style.outlineAlpha));
        g.strokePath(shape, juce::PathStrokeType(style.outlineThickness, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
    }

    paintTexts(g, computeTextRows(), withAlphaScaled(style.captionColour, textFactor),
               withAlphaScaled(style.valueColour, textFactor));
}

void ParameterDisplay::enablementChanged()
{
    repaint();
}

void ParameterDisplay::drawCentred(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                                   const juce::Font& font, juce::Colour colour) const
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, area, juce::Justification::centred, true);
}

bool ParameterDisplay::isPointerInside() const
{
    const auto position = getMouseXYRelative();
    // The far edges are exclusive: at width 120, x = 119 is inside and 120 is outside.
    return position.x >= 0 && position.y >= 0 && position.x < getWidth() && position.y < getHeight();
}

void ParameterDisplay::updateHighlight(bool pointerInside)
{
    const bool linkedA = linkedHoverA ? linkedHoverA() : false;
    const bool linkedB = linkedHoverB ? linkedHoverB() : false;

    if (pointerInside || linkedA || linkedB)
    {
        if (!highlighted)
        {
            // Set before the callback runs, so a callback that asks isHighlighted() already sees
            // the new state.
            highlighted = true;
            if (onHoverStart)
                onHoverStart();
            repaint();
        }
    }
    else if (highlighted)
    {
        highlighted = false;
        if (onHoverEnd)
            onHoverEnd();
        repaint();
    }
}

void ParameterDisplay::timerCallback()
{
    updateHighlight(isPointerInside());
}

void ParameterDisplay::mouseEnter(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    hovered = true;
    repaint();
    startTimer(pollIntervalMs);
    // Polls once at once, so that the highlight does not wait for the first timer tick.
    updateHighlight(isPointerInside());
}

void ParameterDisplay::mouseExit(const juce::MouseEvent&)
{
    // Only the direct hover ends here. The timer keeps running, and a later tick drops the
    // highlight once no linked control holds it.
    hovered = false;
    repaint();
}

void ParameterDisplay::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void ParameterDisplay::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

} // namespace ui_core
