/*
 * Draws a curve through normalised points on a JUCE component, layered from the background through
 * the coarse and fine grids to the curve. The setters store their input and request a repaint;
 * JUCE later calls paint, which reads the stored style, points and plot rectangle. That rectangle
 * is recomputed on a resize or a style change, so grids and curve share one cached geometry. No
 * lock guards this state, so the setters belong on the message thread, where JUCE paints.
 */
#include "ui_core/WaveformVisualizer.h"

#include "ui_core/ColourRules.h"

#include <cmath>

namespace ui_core
{
namespace
{
// Fine grid positions come from repeatedly adding 0.1, so the last one is about 0.9999999999999999
// and an exact test against 1.0 would miss it.
constexpr double classTolerance = 0.001;
// Bounds the loops if the step is ever made very small; a step of 0.1 gives 11 lines per axis.
constexpr int maxFineLinesPerAxis = 100;
} // namespace

WaveformVisualizer::WaveformVisualizer()
{
    setInterceptsMouseClicks(false, false);
}

void WaveformVisualizer::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    // Padding can change without a resize, so the cached rectangle must be refreshed here too.
    updatePlotArea();
    repaint();
}

void WaveformVisualizer::setCurvePoints(const std::vector<Point>& newPoints)
{
    points = newPoints;
    repaint();
}

void WaveformVisualizer::resized()
{
    updatePlotArea();
}

void WaveformVisualizer::updatePlotArea()
{
    plotArea = { style.paddingLeft, style.paddingTop,
                 static_cast<float>(getWidth()) - style.paddingLeft - style.paddingRight,
                 static_cast<float>(getHeight()) - style.paddingTop - style.paddingBottom };
}

juce::Point<float> WaveformVisualizer::mapToPixels(Point point) const noexcept
{
    const double x = plotArea.getX();
    const double y = plotArea.getY();
    const double width = plotArea.getWidth();
    const double height = plotArea.getHeight();
    // Shifts -1..1 to 0..1, then scales, flipping y because pixels grow downwards. In a 200 by 100
    // area at the origin, (0.5, 0.5) maps to (150, 25). Nothing is clamped, so a point beyond the
    // range lands outside the plot area.
    return { static_cast<float>(x + (point.x + 1.0) / 2.0 * width),
             static_cast<float>(y + (1.0 - (point.y + 1.0) / 2.0) * height) };
}

void WaveformVisualizer::paint(juce::Graphics& g)
{
    g.setColour(style.backgroundColour);
    if (style.cornerRadius > 0.0f)
        g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerRadius);
    else
        g.fillAll();

    if (style.showGrid)
        paintCoarseGrid(g);
    if (style.showFineGrid)
        paintFineGrid(g);
    paintCurve(g);
}

void WaveformVisualizer::paintCoarseGrid(juce::Graphics& g) const
{
    g.setColour(style.gridColour);
    const int n = style.gridDivisions;
    // Zero divisions would divide by zero: only the outline is drawn then.
    if (n > 0)
    {
        // Both ends are included, so 8 divisions give 9 lines, 50 pixels apart over a height of
        // 400.
        for (int i = 0; i <= n; ++i)
        {
            const float y = plotArea.getY() + static_cast<float>(i) * plotArea.getHeight() / static_cast<float>(n);
            g.drawLine(plotArea.getX(), y, plotArea.getRight(), y, style.gridThickness);
        }
        for (int i = 0; i <= n; ++i)
        {
            const float x = plotArea.getX() + static_cast<float>(i) * plotArea.getWidth() / static_cast<float>(n);
            g.drawLine(x, plotArea.getY(), x, plotArea.getBottom(), style.gridThickness);
        }
    }
    g.drawRect(plotArea, style.gridThickness);
}

juce::Colour WaveformVisualizer::fineLineColour(double t) const
{
    if (std::abs(t) < classTolerance || std::abs(t - 1.0) < classTolerance)
        return withOpacity(style.edgeLineColour, style.edgeLineAlpha);
    if (std::abs(t - 0.5) < classTolerance)
        return withOpacity(style.centreLineColour, style.centreLineAlpha);
    return withOpacity(style.fineGridColour, style.fineGridAlpha);
}

void WaveformVisualizer::paintFineGrid(juce::Graphics& g) const
{
    const double firstLine = std::floor(0.0 / fineGridStep) * fineGridStep;

    if (plotArea.getHeight() > 0.0f)
    {
        int count = 0;
        for (double t = firstLine; t <= 1.0 && count < maxFineLinesPerAxis; t += fineGridStep, ++count)
        {
            if (t < 0.0)
                continue;
            // Dropping the fraction keeps the one-pixel strip on a single pixel column instead of
            // blending over two: 20.5 becomes 20.
            const float x = static_cast<float>(std::trunc(plotArea.getX() + t * plotArea.getWidth()));
            g.setColour(fineLineColour(t));
            g.fillRect(juce::Rectangle<float>(x, plotArea.getY(), 1.0f, plotArea.getHeight()));
        }
    }

    if (plotArea.getWidth() > 0.0f)
    {
        int count = 0;
        for (double t = firstLine; t <= 1.0 && count < maxFineLinesPerAxis; t += fineGridStep, ++count)
        {
            if (t < 0.0)
                continue;
            const float y = static_cast<float>(std::trunc(plotArea.getY() + (1.0 - t) * plotArea.getHeight()));
            g.setColour(fineLineColour(t));
            g.fillRect(juce::Rectangle<float>(plotArea.getX(), y, plotArea.getWidth(), 1.0f));
        }
    }
}

void WaveformVisualizer::paintCurve(juce::Graphics& g) const
{
    // One point has no segment to stroke, so nothing is drawn until there are two.
    if (points.size() < 2)
        return;

    juce::Path path;
    // Each point takes three path values, a marker and two coordinates, so reserving them avoids
    // regrowth while the path is built.
    path.preallocateSpace(static_cast<int>(points.size()) * 3 + 8);
    path.startNewSubPath(mapToPixels(points.front()));
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(mapToPixels(points[i]));

    if (style.glowEnabled)
    {
        // The wider glow goes first so that the curve covers its middle; by default it is 4 pixels
        // wide under a 2 pixel curve.
        g.setColour(withOpacity(style.curveColour, style.glowAlpha));
        g.strokePath(path, juce::PathStrokeType(style.curveThickness * style.glowThicknessFactor,
                                                juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }
    g.setColour(style.curveColour);
    g.strokePath(
        path, juce::PathStrokeType(style.curveThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

} // namespace ui_core
