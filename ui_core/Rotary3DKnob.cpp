/*
 * Draws a rotary slider from vector shapes, back to front: arcs, shaded disc, rim, pointer, glow
 * and focus ring. The framework slider handles values and drags, while the mouse overrides keep
 * two flags for painting, pass the event on and repaint. Each paint works out its geometry afresh
 * from the bounds, the style and the normalised value, so there is no cached shape to refresh
 * after a resize.
 */
#include "ui_core/Rotary3DKnob.h"

#include "ui_core/ColourRules.h"

namespace ui_core
{
namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;

juce::Path centredArc(float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
    return arc;
}
} // namespace

Rotary3DKnob::Rotary3DKnob() : juce::Slider(RotaryHorizontalVerticalDrag, NoTextBox)
{
    // Without this the knob would not take keyboard focus itself, and the focus ring depends on
    // that focus.
    setWantsKeyboardFocus(true);
}

void Rotary3DKnob::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

// Maps the value linearly onto 0 to 1, so a skew set on the slider does not affect the drawn
// angle. In a range of 20 to 120, a value of 45 gives 0.25. An empty range gives 0 and avoids a
// division by zero.
double Rotary3DKnob::normalisedValue() const
{
    const double minimum = getMinimum();
    const double maximum = getMaximum();
    if (maximum <= minimum)
        return 0.0;
    return juce::jlimit(0.0, 1.0, (getValue() - minimum) / (maximum - minimum));
}

void Rotary3DKnob::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const int sizeInPixels = juce::jmin(getWidth(), getHeight());
    const float size = static_cast<float>(sizeInPixels);
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float diameter = 0.72f * size;
    const float r = diameter / 2.0f;
    const juce::Rectangle<float> disc(cx - r, cy - r, diameter, diameter);
    // A stroke is centred on its path, so half the thickness comes off to keep the arc within the
    // bounds. At size 100 and thickness 3 the radius is 48.5, well outside the disc's 36.
    const float arcRadius = size / 2.0f - style.trackThickness / 2.0f;

    // Style angles count from three o'clock, but the framework's arcs count from twelve, hence the
    // quarter turn. The default angles become 225 and 495 degrees, a sweep of 270 from lower left
    // to lower right, and a normalised value of 0.5 lands on 360, straight up.
    const float a0 = style.startAngle + halfPi;
    const float a1 = style.endAngle + halfPi;
    const float av = a0 + (a1 - a0) * static_cast<float>(normalisedValue());

    const juce::PathStrokeType arcStroke(style.trackThickness, juce::PathStrokeType::curved,
                                         juce::PathStrokeType::rounded);

    // A fully transparent colour means "not set" here and for the value arc, which then borrows
    // the pointer colour.
    const auto track = style.trackColour.getAlpha() == 0 ? juce::Colour(fallbackTrackArgb) : style.trackColour;
    g.setColour(track);
    g.strokePath(centredArc(cx, cy, arcRadius, a0, a1), arcStroke);

    const auto valueArc = style.valueArcColour.getAlpha() == 0 ? style.pointerColour : style.valueArcColour;
    g.setColour(valueArc);
    g.strokePath(centredArc(cx, cy, arcRadius, a0, av), arcStroke);

    juce::Path discPath;
    discPath.addEllipse(disc);
    g.setColour(style.bodyColour);
    g.fillPath(discPath);

    {
        // The saved state limits the clip to this block. If it leaked out, the focus ring, which
        // lies outside the disc, would be cut away.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(discPath);
        g.setGradientFill(juce::ColourGradient(
            juce::Colours::black.withAlpha(static_cast<juce::uint8>(20)), cx, cy + 0.6f * r,
            juce::Colours::black.withAlpha(static_cast<juce::uint8>(0)), cx, cy - 0.3f * r, false));
        g.fillPath(discPath);
    }
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(discPath);
        g.setGradientFill(juce::ColourGradient(
            juce::Colours::white.withAlpha(static_cast<juce::uint8>(15)), cx, cy - 0.7f * r,
            juce::Colours::white.withAlpha(static_cast<juce::uint8>(0)), cx, cy + 0.2f * r, false));
        g.fillPath(discPath);
    }

    // Thinner rim on small knobs keeps the edge from looking heavy.
    const float rimWidth = sizeInPixels <= 60 ? 0.8f : 1.0f;
    juce::Path rim;
    // Inset by half the rim's width, so that the whole stroke stays within the disc.
    rim.addEllipse(cx - r + rimWidth / 2.0f, cy - r + rimWidth / 2.0f, diameter - rimWidth, diameter - rimWidth);
    const float rimAlpha = (hovered || dragging) ? 0.2f : 0.12f;
    g.setGradientFill(juce::ColourGradient(withOpacity(juce::Colours::white, rimAlpha), cx - 0.5f * r, cy - 0.6f * r,
                                           juce::Colours::white.withAlpha(static_cast<juce::uint8>(0)), cx + 0.6f * r,
                                           cy + 0.5f * r, false));
    g.strokePath(rim, juce::PathStrokeType(rimWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (isEnabled())
    {
        float pointer = (sizeInPixels > 60 ? 2.0f : 1.5f) * style.pointerWidth;
        // The upper limit applies to widths of 2 and more, and it can win over the minimum on a
        // tiny knob. With the default style, size 50 gives 3 px, while size 10 starts at 3 but is
        // cut to 1.8, half the disc radius.
        pointer = pointer < 2.0f ? 2.0f : juce::jmin(pointer, r / 2.0f);

        juce::Path shape;
        // Built pointing at twelve o'clock, from 0.92 to 0.30 of the radius, then turned by av.
        // Rotation and arcs share the same zero and direction, so the pointer lines up with the
        // end of the value arc.
        shape.addRoundedRectangle(cx - pointer / 2.0f, cy - 0.92f * r, pointer, 0.62f * r, pointer / 2.0f);
        shape.applyTransform(juce::AffineTransform::rotation(av, cx, cy));

        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(discPath);
        g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(46)));
        // The order matters: the offset shadow goes under the pointer, and the faint white copy
        // goes over it as a highlight.
        g.fillPath(shape, juce::AffineTransform::translation(0.5f, 0.8f));
        g.setColour(style.pointerColour);
        g.fillPath(shape);
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(38)));
        g.fillPath(shape, juce::AffineTransform::translation(-0.3f, -0.5f));
    }

    if (hovered || dragging)
    {
        const float glow = (hovered && !dragging) ? 0.04f : 0.06f;
        g.setColour(withOpacity(juce::Colours::white, glow));
        g.fillPath(discPath);
    }

    if (style.showFocusRing && hasKeyboardFocus(true))
    {
        juce::Path ring;
        ring.addEllipse(cx - r - 3.0f, cy - r - 3.0f, diameter + 6.0f, diameter + 6.0f);
        const float dashes[] = { 4.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createDashedStroke(dashed, ring, dashes, 2);
        g.setColour(style.pointerColour.withAlpha(static_cast<juce::uint8>(153)));
        g.strokePath(dashed, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void Rotary3DKnob::mouseEnter(const juce::MouseEvent& event)
{
    hovered = true;
    juce::Slider::mouseEnter(event);
    repaint();
}

void Rotary3DKnob::mouseExit(const juce::MouseEvent& event)
{
    hovered = false;
    juce::Slider::mouseExit(event);
    repaint();
}

void Rotary3DKnob::mouseDown(const juce::MouseEvent& event)
{
    // Set on the press, before any movement, and ahead of the base call, so drag-start listeners
    // already see isDragging() as true. mouseUp clears it ahead of its base call for the same
    // reason.
    dragging = true;
    juce::Slider::mouseDown(event);
    repaint();
}

void Rotary3DKnob::mouseUp(const juce::MouseEvent& event)
{
    dragging = false;
    juce::Slider::mouseUp(event);
    repaint();
}

} // namespace ui_core
