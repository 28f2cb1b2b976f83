// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurvePlot.h"

#include "CliError.h"
#include "editor/EditorStyles.h"
#include "ui_core/Theme.h"
#include "ui_core/WaveformVisualizer.h"

namespace varenne_cli
{
namespace
{
using Visualizer = ui_core::WaveformVisualizer;

// The plot looks exactly as in the plug-in's window.
Visualizer::Style pluginPlotStyle()
{
    return editor_styles::visualizerStyle();
}
} // namespace

// Paints three layers into one image, in this order: background with grid, scatter dots, curve.
// Two visualizers of the same size are used, so the dots placed with the first one's mapping line
// up with the curve drawn by the second.
juce::Image renderCurvePlot(const std::vector<double>& table, const ScatterPoints& scatter, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);

    // Background and grid first, with no curve.
    Visualizer background;
    background.setStyle(pluginPlotStyle());
    // The size must be set before mapToPixels is used below, since the mapping to pixels depends
    // on it.
    background.setSize(width, height);
    background.paintEntireComponent(g, false);

    if (!scatter.empty())
    {
        // Rounding the division up keeps the count within the limit: 500000 pairs give a stride of
        // 3 and 166667 dots. Up to 200000 pairs the stride is 1 and every pair is drawn.
        const size_t stride = (scatter.size() + maxScatterPoints - 1) / maxScatterPoints;
        g.setColour(ui_core::theme::neutral66().withAlpha(0.25f));
        for (size_t i = 0; i < scatter.size(); i += stride)
        {
            const auto p = background.mapToPixels(scatter[i]);
            // Shifting by half the diameter centres the 5-pixel dot on the point.
            g.fillEllipse(p.x - 2.5f, p.y - 2.5f, 5.0f, 5.0f);
        }
    }

    // The curve on top: the same visualizer with a transparent background and no grid.
    auto curveStyle = pluginPlotStyle();
    // An opaque background here would paint over the grid and the dots already in the image.
    curveStyle.backgroundColour = juce::Colours::transparentBlack;
    curveStyle.showFineGrid = false;
    Visualizer curve;
    curve.setStyle(curveStyle);
    curve.setSize(width, height);
    std::vector<Visualizer::Point> points(table.size());
    // Spreads the entries evenly over -1 .. +1: with 16384 entries, index 0 maps to -1 and 16383
    // to +1. A single entry divides by 1 instead of 0 and lands at -1.
    const double last = static_cast<double>(table.size() > 1 ? table.size() - 1 : 1);
    for (size_t i = 0; i < table.size(); ++i)
        points[i] = { 2.0 * static_cast<double>(i) / last - 1.0, table[i] };
    curve.setCurvePoints(points);
    curve.paintEntireComponent(g, false);
    return image;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, stream))
        fail("cannot encode the PNG image");
    // The stream is still alive when the block is returned, and its buffer may have grown beyond
    // the data; flushing trims the block to the bytes written.
    stream.flush();
    return block;
}
} // namespace varenne_cli
