/*
 * Paints the visualizer into off-screen images and reads back where its curve, grid lines and
 * background land. Each test starts from plainStyle, which turns the coarse grid off and makes the
 * curve solid red, then switches on just the feature it examines. Sizes and paddings are picked so
 * that lines fall on whole pixels, which lets many checks compare exact colours. The style and
 * size must be set before the image is rendered, since the plot area follows from both.
 */
#include "PixelProbe.h"

#include "ui_core/WaveformVisualizer.h"

#include <gtest/gtest.h>

using namespace ui_core_test;

namespace
{
using Visualizer = ui_core::WaveformVisualizer;

// With the coarse grid off, red pixels can be counted as curve without grid lines crossing or
// tinting them.
Visualizer::Style plainStyle()
{
    Visualizer::Style style;
    style.showGrid = false;
    style.curveColour = juce::Colour(0xFFFF0000);
    return style;
}

TEST(WaveformVisualizer, CornersOfTheRangeMapToTheCornersOfThePlotArea)
{
    Visualizer visualizer;
    auto style = plainStyle();
    style.paddingLeft = 10.0f;
    style.paddingRight = 20.0f;
    style.paddingTop = 5.0f;
    style.paddingBottom = 15.0f;
    visualizer.setStyle(style);
    visualizer.setSize(200, 100);

    // The paddings come off each side: 200 - 10 - 20 = 170 wide and 100 - 5 - 15 = 80 high. Values
    // grow upwards but pixels grow downwards, so y = -1 maps to the bottom edge, 5 + 80 = 85.
    EXPECT_EQ(visualizer.getPlotArea(), juce::Rectangle<float>(10.0f, 5.0f, 170.0f, 80.0f));
    EXPECT_EQ(visualizer.mapToPixels({ -1.0, -1.0 }), juce::Point<float>(10.0f, 85.0f));
    EXPECT_EQ(visualizer.mapToPixels({ 1.0, 1.0 }), juce::Point<float>(180.0f, 5.0f));

    visualizer.setCurvePoints({ { -1.0, -1.0 }, { 1.0, 1.0 } });
    const auto image = render(visualizer);
    const juce::Colour red(0xFFFF0000);
    // A 4 x 4 window around the mapped end (10, 85) leaves room for smoothing and for the curve's
    // thickness.
    EXPECT_GT(countPixels(image, { 9, 82, 4, 4 }, red, 30), 0) << "bottom-left end";
    EXPECT_GT(countPixels(image, { 177, 4, 4, 4 }, red, 30), 0) << "top-right end";
    // The wide tolerance makes this check stricter, because even a dim trace of red would be
    // counted.
    EXPECT_EQ(countPixels(image, { 170, 70, 30, 30 }, red, 200), 0) << "nothing at the bottom right";
}

TEST(WaveformVisualizer, FewerThanTwoPointsDrawNoCurve)
{
    const std::vector<std::vector<Visualizer::Point>> lists { {}, { { 0.0, 0.0 } }, { { -0.5, 0.0 }, { 0.5, 0.0 } } };
    // The index is also the number of points: none and one draw nothing, and two give the first
    // segment.
    const int expectedSegments[] = { 0, 0, 1 };
    for (size_t i = 0; i < lists.size(); ++i)
    {
        Visualizer visualizer;
        visualizer.setStyle(plainStyle());
        visualizer.setSize(100, 100);
        visualizer.setCurvePoints(lists[i]);
        const int redPixels = countPixels(render(visualizer), { 0, 0, 100, 100 }, juce::Colour(0xFFFF0000), 60);
        EXPECT_EQ(redPixels > 0, expectedSegments[i] > 0) << i << " points";
    }
}

// 101 x 101 plot: fine lines at x = 0, 10, 20, ... 90, 100 and y = 100 - those, minus rounding.
TEST(WaveformVisualizer, FineGridUsesEdgeCentreAndInnerColours)
{
    Visualizer visualizer;
    auto style = plainStyle();
    style.showFineGrid = true;
    style.edgeLineColour = juce::Colour(0xFFFF0000);
    style.centreLineColour = juce::Colour(0xFF00FF00);
    style.fineGridColour = juce::Colour(0xFF0000FF);
    style.fineGridAlpha = 1.0f;
    visualizer.setStyle(style);
    visualizer.setSize(101, 101);
    const auto image = render(visualizer);

    struct Probe
    {
        int x, y;
        juce::uint32 argb;
    };
    // Row 33 and column 33 run between the grid lines at 30 and 40, so each probe meets lines of
    // one direction only. Edge and centre lines win over the fine grid colour at 0, 50 and 100,
    // while 5 and 95 show bare background.
    const Probe probes[] = {
        { 0, 33, 0xFFFF0000 },  { 100, 33, 0xFFFF0000 }, { 50, 33, 0xFF00FF00 }, { 10, 33, 0xFF0000FF },
        { 90, 33, 0xFF0000FF }, { 5, 33, 0xFF000000 },   { 33, 0, 0xFFFF0000 },  { 33, 50, 0xFF00FF00 },
        { 33, 90, 0xFF0000FF }, { 33, 95, 0xFF000000 },
    };
    for (const auto& p : probes)
        EXPECT_EQ(image.getPixelAt(p.x, p.y).getARGB(), p.argb) << p.x << "," << p.y;

    int verticalLines = 0;
    for (int x = 0; x < 101; ++x)
        verticalLines += image.getPixelAt(x, 33).getARGB() != 0xFF000000 ? 1 : 0;
    // The loop counts lit pixels, not runs, so 11 also proves that each line is exactly one pixel
    // wide.
    EXPECT_EQ(verticalLines, 11);
}

TEST(WaveformVisualizer, FineGridAlphaReplacesTheColourAlpha)
{
    Visualizer visualizer;
    auto style = plainStyle();
    // A clear background leaves the line's own alpha in the image: 0.5 x 255 = 127.5, rounded to
    // 128.
    style.backgroundColour = juce::Colour(0x00000000);
    style.showFineGrid = true;
    style.fineGridColour = juce::Colour(0xFF0000FF);
    style.fineGridAlpha = 0.5f;
    visualizer.setStyle(style);
    visualizer.setSize(101, 101);
    EXPECT_EQ(render(visualizer).getPixelAt(10, 33).getAlpha(), 128);
}

TEST(WaveformVisualizer, CornerRadiusLeavesTheCornersUntouched)
{
    for (const float radius : { 0.0f, 6.0f })
    {
        Visualizer visualizer;
        auto style = plainStyle();
        style.backgroundColour = juce::Colour(0xFF204060);
        style.cornerRadius = radius;
        visualizer.setStyle(style);
        visualizer.setSize(60, 40);
        const auto image = render(visualizer);
        // With a 6 px radius the arc's centre is (6, 6). Even the nearest corner of pixel (0, 0),
        // at (1, 1), is 7.07 away, so the pixel stays fully transparent with no smoothed edge.
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), radius > 0.0f ? 0 : 255) << radius;
        EXPECT_EQ(image.getPixelAt(59, 39).getAlpha(), radius > 0.0f ? 0 : 255) << radius;
        // The middle of the top edge is far from any corner, so it keeps the full background
        // colour at both radii.
        EXPECT_EQ(image.getPixelAt(30, 0).getARGB(), 0xFF204060u) << radius;
    }
}

TEST(WaveformVisualizer, CoarseGridDrawsDivisionsPlusOneLines)
{
    Visualizer visualizer;
    auto style = plainStyle();
    style.showGrid = true;
    style.gridColour = juce::Colour(0xFFFFFFFF);
    style.gridDivisions = 8;
    // Leaves a plot of 169 - 9 = 160 px, so 8 divisions are 20 px apart. Lines fall at 4.5, 24.5
    // and so on up to 164.5, the middles of pixels, and row 30 lies between two horizontal ones.
    style.paddingLeft = style.paddingRight = style.paddingTop = style.paddingBottom = 4.5f;
    visualizer.setStyle(style);
    visualizer.setSize(169, 169);
    const auto image = render(visualizer);
    int lines = 0;
    bool inLine = false;
    for (int x = 0; x < 169; ++x)
    {
        const bool lit = image.getPixelAt(x, 30).getRed() > 100;
        // Counts only the step from dark to lit, so a line that spreads over two pixels still
        // counts once.
        lines += (lit && !inLine) ? 1 : 0;
        inLine = lit;
    }
    EXPECT_EQ(lines, 9);
}
} // namespace
