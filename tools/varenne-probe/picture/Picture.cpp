// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/Picture.h"

#include "CliError.h"
#include "picture/PicturePanels.h"
#include "picture/PictureText.h"
#include "ui_core/Theme.h"

#include <algorithm>

namespace varenne_cli
{
std::pair<int, int> defaultPictureSize(const PictureContent& content)
{
    return content.harmonics.measured ? std::pair { 1280, 640 } : std::pair { 640, 640 };
}

// Maps linearly without clamping, so values outside the axes land outside the plot. In a plot 400
// pixels wide, x = 0.5 lies 300 from the left; y = 0 is always at half height. yExtent must not be
// zero.
juce::Point<float> PictureLayout::curvePixel(double x, double y) const
{
    const auto& p = curvePlot;
    return { p.getX() + static_cast<float>((x + 1.0) / 2.0) * p.getWidth(),
             p.getY() + static_cast<float>((yExtent - y) / (2.0 * yExtent)) * p.getHeight() };
}

// Both the level and the floor are negative, so their ratio grows downwards: -20 over -100 puts
// the level a fifth of the way down. Levels above 0 come out above the plot.
float PictureLayout::levelPixel(double db) const
{
    return harmonicsPlot.getY() + static_cast<float>(db / harmonicsFloorDb) * harmonicsPlot.getHeight();
}

// Counts from 1: harmonic 1 starts at the plot's left edge.
juce::Rectangle<float> PictureLayout::harmonicSlot(int harmonic) const
{
    const float width = harmonicsPlot.getWidth() / static_cast<float>(analysis::comparedHarmonics);
    return { harmonicsPlot.getX() + static_cast<float>(harmonic - 1) * width, harmonicsPlot.getY(), width,
             harmonicsPlot.getHeight() };
}

juce::Image renderPicture(const PictureContent& content, int width, int height, PictureLayout* layoutOut)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(ui_core::theme::neutral08());

    // Everything scales with the picture: 1 at 640 pixels on its shorter side, text no smaller
    // than at 0.8.
    const float scale = std::clamp(static_cast<float>(std::min(width, height)) / 640.0f, 0.8f, 6.4f);
    const PictureFonts fonts(scale);
    const float margin = 12.0f * scale;
    const float gap = 10.0f * scale;

    PictureLayout layout;
    // The placer records into this same layout, which the panels also fill with their axes, so it
    // has to stay in place until the last panel is drawn.
    TextPlacer text(g, image.getBounds().toFloat(), layout);
    // The 5 % cap matters only for small pictures: at 160 pixels the margin would be 9.6 and
    // becomes 8.
    auto area =
        image.getBounds().toFloat().reduced(std::min(margin, 0.05f * static_cast<float>(std::min(width, height))));

    const auto title =
        elided(content.title.joinIntoString(juce::String::fromUTF8(" \u00b7 ")), fonts.title, area.getWidth());
    // The strip is taken off only when a title was drawn; without one the panels get the full
    // height.
    if (text.place(title, fonts.title, ui_core::theme::neutral86(),
                   TextPlacer::boxOf(title, fonts.title, area.getTopLeft()), PictureLayout::TextRole::title))
        area.removeFromTop(fonts.title.getHeight() + gap);

    if (!content.harmonics.measured)
    {
        drawCurvePanel(g, text, fonts, content, area, layout);
    }
    else if (static_cast<float>(width) >= 1.25f * static_cast<float>(height))
    {
        // Side by side: the curve on the left.
        const auto curveArea = area.removeFromLeft((area.getWidth() - 2.0f * gap) / 2.0f);
        // The space between the panels, already left out of the width that was halved above, so
        // both come out equally wide.
        area.removeFromLeft(2.0f * gap);
        drawCurvePanel(g, text, fonts, content, curveArea, layout);
        drawHarmonicsPanel(g, text, fonts, content, area, layout);
    }
    else
    {
        // One above the other: the curve on top.
        const auto curveArea = area.removeFromTop((area.getHeight() - 2.0f * gap) * 0.55f);
        area.removeFromTop(2.0f * gap);
        drawCurvePanel(g, text, fonts, content, curveArea, layout);
        drawHarmonicsPanel(g, text, fonts, content, area, layout);
    }

    if (layoutOut != nullptr)
        *layoutOut = std::move(layout);
    return image;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, stream))
        fail("cannot encode the PNG image");
    // The stream may have grown the block beyond what was written; flushing trims it to the PNG's
    // real size before it is returned.
    stream.flush();
    return block;
}
} // namespace varenne_cli
