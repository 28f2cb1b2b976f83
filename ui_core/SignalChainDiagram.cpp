/*
 * Draws three labelled boxes joined by arrows, with a return route underneath from the first box
 * to the last. originFor turns the area into one point, and draw places everything at fixed pixel
 * offsets from it. The connecting lines repeat the box sizes as plain numbers, so a change to the
 * box constants must be carried into them by hand.
 */
#include "ui_core/SignalChainDiagram.h"

namespace ui_core
{
namespace
{
constexpr float lineWidth = 1.5f;
constexpr float boxCornerRadius = 4.0f;
constexpr float arrowHeadLength = 6.0f;
constexpr float arrowHeadHalfWidth = 3.0f;

// Suits arrows pointing right only, since the head's base is always placed left of the tip. It
// uses the colour already set.
void drawArrow(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    g.drawLine({ from, to }, lineWidth);
    juce::Path head;
    head.addTriangle(to, { to.x - arrowHeadLength, to.y - arrowHeadHalfWidth },
                     { to.x - arrowHeadLength, to.y + arrowHeadHalfWidth });
    g.fillPath(head);
}
} // namespace

juce::Point<int> SignalChainDiagram::originFor(juce::Rectangle<int> area) noexcept
{
    // An area 400 wide at x = 0 gives 200 - 155 = 45. One narrower than the diagram puts the
    // origin left of the area.
    return { area.getX() + area.getWidth() / 2 - width / 2, area.getY() + topInset };
}

void SignalChainDiagram::draw(juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto origin = originFor(area);
    const float x0 = static_cast<float>(origin.x);
    const float y0 = static_cast<float>(origin.y);
    const char* const labels[] = { "Test Signal", "Device\nUnder Test", "Varenne\nProbe" };

    g.setFont(font);
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> box(x0 + static_cast<float>(i * boxStep), y0, boxWidth, boxHeight);
        g.setColour(boxColour);
        g.drawRoundedRectangle(box, boxCornerRadius, lineWidth);
        g.drawFittedText(labels[i], box.getSmallestIntegerContainer().withSize(boxWidth, boxHeight),
                         juce::Justification::centred, 2);
    }

    g.setColour(lineColour);
    const float midY = y0 + boxHeight / 2.0f;
    drawArrow(g, { x0 + 90.0f, midY }, { x0 + 110.0f, midY });
    drawArrow(g, { x0 + 200.0f, midY }, { x0 + 220.0f, midY });

    // Leaves the first box at its bottom centre, drops 20 px, and rises at 265, the centre of the
    // third box. The line stops at 46, where the arrow head's base begins; its tip touches the box
    // at 40.
    g.drawLine(x0 + 45.0f, y0 + 40.0f, x0 + 45.0f, y0 + 60.0f, lineWidth);
    g.drawLine(x0 + 45.0f, y0 + 60.0f, x0 + 265.0f, y0 + 60.0f, lineWidth);
    g.drawLine(x0 + 265.0f, y0 + 60.0f, x0 + 265.0f, y0 + 46.0f, lineWidth);
    juce::Path upArrow;
    upArrow.addTriangle(x0 + 265.0f, y0 + 40.0f, x0 + 262.0f, y0 + 46.0f, x0 + 268.0f, y0 + 46.0f);
    g.fillPath(upArrow);

    g.drawText("Sidechain", juce::Rectangle<float>(x0 + 125.0f, y0 + 64.0f, 60.0f, 14.0f), juce::Justification::centred,
               false);
}

} // namespace ui_core
