/*
 * Paints the knob into off-screen images and checks it by exact pixels or by colour counts, with
 * no window involved. makeKnob builds a square knob over the range 0 to 1, and knobStyle gives it
 * a black body and a pure red pointer, so pointer red stands out against body and backdrop. Tests
 * that measure the pointer also turn the value arc blue, because without its own colour that arc
 * takes the pointer's red. The last test paints nothing and calls the mouse handlers directly.
 */
#include "PixelProbe.h"

#include "ui_core/Rotary3DKnob.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ui_core_test;

namespace
{
const juce::Colour pointerRed(0xFFFF0000);

ui_core::Rotary3DKnob::Style knobStyle()
{
    ui_core::Rotary3DKnob::Style style;
    style.bodyColour = juce::Colour(0xFF000000);
    style.pointerColour = pointerRed;
    return style;
}

std::unique_ptr<ui_core::Rotary3DKnob> makeKnob(int size, double value,
                                                ui_core::Rotary3DKnob::Style style = knobStyle())
{
    // The range is set before the value, so value reads as a fraction of the turn: 0 is the
    // minimum, 0.5 points to twelve o'clock and 1 is the maximum.
    auto knob = std::make_unique<ui_core::Rotary3DKnob>();
    knob->setRange(0.0, 1.0);
    knob->setValue(value, juce::dontSendNotification);
    knob->setStyle(style);
    knob->setSize(size, size);
    return knob;
}

// Pointer coverage across a row: red minus green cancels the white highlight and the shadow.
float pointerWidthAcrossRow(const juce::Image& image, int row)
{
    float sum = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto pixel = image.getPixelAt(x, row);
        // A fully covered red pixel adds 1 and one half covered over black adds 0.5, so the sum is
        // a width in pixels that includes the smoothed edges. Greys and pure blue add 0.
        sum += static_cast<float>(pixel.getRed() - pixel.getGreen()) / 255.0f;
    }
    return sum;
}

TEST(Rotary3DKnob, SixtyPixelKnobUsesTheNarrowPointerFactor)
{
    struct Case
    {
        int size;
        float expectedWidth;
    };
    // pointerWidth 4: 1.5 x 4 = 6 at 60 px and below, 2 x 4 = 8 above.
    const Case cases[] = { { 60, 6.0f }, { 61, 8.0f }, { 100, 8.0f } };
    for (const auto& c : cases)
    {
        auto style = knobStyle();
        style.pointerWidth = 4.0f;
        // The sampled row also crosses the arcs on the left. A red value arc would be added to the
        // pointer's width, while a blue one adds nothing.
        style.valueArcColour = juce::Colour(0xFF0000FF);
        auto knob = makeKnob(c.size, 0.5, style);
        const auto image = renderOver(*knob, juce::Colours::black);
        const float r = 0.36f * static_cast<float>(c.size);
        // The row lies 0.6 of the body radius above the centre, where the upright pointer crosses
        // it. At 100 px, r is 36 and the row is 50 - 21.6, cut to 28.
        const int row = static_cast<int>(static_cast<float>(c.size) / 2.0f - 0.6f * r);
        // The tolerance keeps the two factors apart: 6 px accepts 4.98 to 6.18, and 8 px accepts
        // 6.84 to 8.04.
        EXPECT_NEAR(pointerWidthAcrossRow(image, row), c.expectedWidth * 0.93f, 0.6f) << c.size;
    }
}

TEST(Rotary3DKnob, SmallPointerIsAtLeastTwoPixels)
{
    auto style = knobStyle();
    style.pointerWidth = 0.5f;
    style.valueArcColour = juce::Colour(0xFF0000FF);
    auto knob = makeKnob(100, 0.5, style);
    const auto image = renderOver(*knob, juce::Colours::black);
    // Twice 0.5 would be a pointer 1 px wide, well below the accepted 1.36 to 2.36, so this passes
    // only if the minimum width takes over.
    EXPECT_NEAR(pointerWidthAcrossRow(image, 50 - 22), 2.0f * 0.93f, 0.5f);
}

// Arc radius at 100 px is 50 - 1.5 = 48.5: the track crosses (50, 1) at twelve o'clock.
TEST(Rotary3DKnob, ArcsFallBackToGreyTrackAndPointerColour)
{
    // At the minimum the value arc has no length, so twelve o'clock shows the bare track. At the
    // maximum the arc has swept past that pixel and covers it.
    auto knobAtMinimum = makeKnob(100, 0.0);
    EXPECT_EQ(render(*knobAtMinimum).getPixelAt(50, 1).getARGB(), ui_core::Rotary3DKnob::fallbackTrackArgb);

    auto knobAtMaximum = makeKnob(100, 1.0);
    const auto image = render(*knobAtMaximum);
    EXPECT_EQ(image.getPixelAt(50, 1).getARGB(), pointerRed.getARGB());
    // The value arc reaches four-thirty at the maximum (framework angle 11/4 pi, clockwise from twelve).
    const float nearEnd = 2.75f * juce::MathConstants<float>::pi - 0.05f;
    // Stepping back 0.05 radians, about 2.4 px along the arc, stays clear of its end and lands on
    // pixel (85, 82).
    const auto arcPixel = image.getPixelAt(static_cast<int>(50.0f + 48.5f * std::sin(nearEnd)),
                                           static_cast<int>(50.0f - 48.5f * std::cos(nearEnd)));
    EXPECT_GT(arcPixel.getRed(), 200);
    EXPECT_LT(arcPixel.getGreen(), 40);

    auto style = knobStyle();
    style.trackColour = juce::Colour(0xFF00FF00);
    auto styled = makeKnob(100, 0.0, style);
    EXPECT_EQ(render(*styled).getPixelAt(50, 1).getARGB(), 0xFF00FF00u);
}

TEST(Rotary3DKnob, PointerPointsToSevenThirtyAtMinimumAndFourThirtyAtMaximum)
{
    auto style = knobStyle();
    style.valueArcColour = juce::Colour(0xFF0000FF);
    style.pointerWidth = 4.0f;
    // Along the pointer's middle at 0.6 r from the centre of a 100 px knob (r = 36).
    const int offset = static_cast<int>(0.6f * 36.0f / std::sqrt(2.0f));
    // The offset is 21.6 / 1.414, cut to 15, giving (35, 65) and (65, 65). Image y grows
    // downwards, so both points lie below the centre.
    const juce::Point<int> sevenThirty(50 - offset, 50 + offset);
    const juce::Point<int> fourThirty(50 + offset, 50 + offset);

    auto atMinimum = makeKnob(100, 0.0, style);
    auto image = renderOver(*atMinimum, juce::Colours::black);
    EXPECT_GT(image.getPixelAt(sevenThirty.x, sevenThirty.y).getRed(), 200);
    EXPECT_LT(image.getPixelAt(fourThirty.x, fourThirty.y).getRed(), 40);

    auto atMaximum = makeKnob(100, 1.0, style);
    image = renderOver(*atMaximum, juce::Colours::black);
    EXPECT_GT(image.getPixelAt(fourThirty.x, fourThirty.y).getRed(), 200);
    EXPECT_LT(image.getPixelAt(sevenThirty.x, sevenThirty.y).getRed(), 40);
}

TEST(Rotary3DKnob, DisabledKnobHasNoPointer)
{
    auto style = knobStyle();
    style.valueArcColour = juce::Colour(0xFF0000FF);
    auto knob = makeKnob(100, 0.5, style);
    // This square encloses the 36 px body radius, but its corners reach past the arcs at 48.5. The
    // blue value arc keeps those corners out of the red count.
    const juce::Rectangle<int> disc(14, 14, 72, 72);
    // Finding the pointer while enabled shows that the count can see it, so the zero after
    // disabling means something.
    EXPECT_GT(countPixels(renderOver(*knob, juce::Colours::black), disc, pointerRed, 40), 20);
    knob->setEnabled(false);
    const auto image = renderOver(*knob, juce::Colours::black);
    EXPECT_EQ(countPixels(image, disc, pointerRed, 40), 0);
    EXPECT_EQ(image.getPixelAt(50, 1).getARGB(), 0xFF0000FFu) << "arcs stay";
}

// With equal limits there is no span to divide the value by. Grey instead of blue at twelve
// o'clock shows that the value arc is not drawn that far.
TEST(Rotary3DKnob, EmptyRangePaintsAsMinimum)
{
    auto style = knobStyle();
    style.valueArcColour = juce::Colour(0xFF0000FF);
    auto knob = std::make_unique<ui_core::Rotary3DKnob>();
    knob->setStyle(style);
    knob->setSize(100, 100);
    knob->setRange(5.0, 5.0);
    EXPECT_EQ(render(*knob).getPixelAt(50, 1).getARGB(), ui_core::Rotary3DKnob::fallbackTrackArgb);
}

TEST(Rotary3DKnob, PressAndReleaseTrackDragging)
{
    auto knob = makeKnob(60, 0.5);
    knob->mouseEnter(mouseAt(*knob, { 30.0f, 30.0f }));
    EXPECT_TRUE(knob->isHovered());
    knob->mouseDown(mouseAt(*knob, { 30.0f, 30.0f }));
    EXPECT_TRUE(knob->isDragging());
    knob->mouseUp(mouseAt(*knob, { 30.0f, 30.0f }));
    EXPECT_FALSE(knob->isDragging());
    // The exit position lies outside the 60 px width. Hover has to end here by itself, since the
    // release has already ended the drag.
    knob->mouseExit(mouseAt(*knob, { 90.0f, 30.0f }));
    EXPECT_FALSE(knob->isHovered());
}
} // namespace
