// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/PicturePanels.h"

#include "ui_core/Theme.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
namespace theme = ui_core::theme;
using Role = PictureLayout::TextRole;

// Spacing in dB between the grid lines and their tick labels: with the floor at -100 the levels
// are 0, -20, -40, -60, -80 and -100.
constexpr double levelStepDb = 20.0;

juce::Colour deviceColour()
{
    return theme::neutral66();
}
juce::Colour cloneColour()
{
    return theme::accent90();
}

// The level ticks from 0 dB down to the floor, the ends first.
std::vector<double> levelTicks()
{
    // The order decides which labels survive. The placer refuses a label that would overlap an
    // earlier one, so in a low plot the inner values drop out while 0 and the floor keep their
    // place.
    std::vector<double> values { 0.0, harmonicsFloorDb };
    // The small margin keeps the floor from being listed twice when a step lands on it: after -80
    // the next value is -100, which ends the loop.
    for (double db = -levelStepDb; db > harmonicsFloorDb + 1e-9; db -= levelStepDb)
        values.push_back(db);
    return values;
}

juce::String headingOf(const PictureContent& content)
{
    juce::String heading = "Harmonics in dB relative to the fundamental";
    // Without a known frequency the heading ends after the fixed words. Below 100 Hz one decimal
    // is kept, so 82.41 prints as 82.4, while 440.2 prints as 440.
    if (content.toneHz)
        heading << " ("
                << (*content.toneHz < 100.0 ? juce::String(*content.toneHz, 1)
                                            : juce::String(juce::roundToInt(*content.toneHz)))
                << " Hz tone)";
    return heading;
}

// A bar from the floor up to the level; nothing for a level at or below the floor or unknown.
void drawBar(juce::Graphics& g, const PictureLayout& layout, float x, float width, double db, juce::Colour colour)
{
    // NaN compares false with everything and would slip past the floor test alone, hence the
    // separate check for finite values.
    if (!std::isfinite(db) || db <= harmonicsFloorDb)
        return;
    // A level above 0 dB is drawn as a full-height bar, because levelPixel itself does not clamp
    // and would put the top above the plot.
    const float top = layout.levelPixel(std::min(db, 0.0));
    const float bottom = layout.harmonicsPlot.getBottom();
    g.setColour(colour);
    g.fillRect(juce::Rectangle<float>(x, top, width, bottom - top));
}
} // namespace

// Works in a fixed order: measure the texts, settle the plot rectangle, store it in the layout,
// draw grid and bars, reserve the plot, then place the texts. Texts placed earlier win over later
// ones, and one that finds no room is left out without an error.
void drawHarmonicsPanel(juce::Graphics& g, TextPlacer& text, const PictureFonts& fonts, const PictureContent& content,
                        juce::Rectangle<float> area, PictureLayout& layout)
{
    const float s = fonts.scale;
    const float gap = 6.0f * s;
    const float line = std::max(1.0f, s);
    const float tickHeight = fonts.tick.getHeight();
    const float labelHeight = fonts.label.getHeight();
    const float headingHeight = fonts.heading.getHeight();
    const float figureLine = fonts.figure.getHeight() * 1.2f;
    const auto ticks = levelTicks();
    float tickWidth = 0.0f;
    for (double db : ticks)
        tickWidth = std::max(tickWidth, textWidth(fonts.tick, tickText(db)));

    // From the top: the heading, the legend, the bars over their harmonic numbers; the figures
    // at the bottom, as many lines as leave the bars at least 35 % of the panel.
    const float plotLeft = area.getX() + tickWidth + gap;
    // The extra half tick height is for the 0 dB label, which is centred on the plot's top edge
    // and would otherwise reach up into the gap under the legend.
    const float plotTop = area.getY() + headingHeight + gap + labelHeight + gap + tickHeight / 2.0f;
    juce::StringArray lines;
    int firstFigureLines = 0; // the verdict's, drawn brighter
    for (const auto& figure : content.figures)
    {
        lines.addArray(wrapped(figure, fonts.figure, area.getWidth()));
        // Taken from the first figure that yields a line; an empty figure adds none, so the one
        // after it counts as first.
        if (firstFigureLines == 0)
            firstFigureLines = lines.size();
    }
    const float numbersHeight = tickHeight + gap;
    const float minimumPlot = std::max(0.35f * area.getHeight(), 3.0f * tickHeight);
    int shown = lines.size();
    const auto plotBottomWith = [&](int count)
    {
        const float figures = count > 0 ? static_cast<float>(count) * figureLine + gap : 0.0f;
        return area.getBottom() - figures - numbersHeight;
    };
    // Drops lines from the end until the plot is high enough. With an area from 0 to 300, plotTop
    // 60, numbersHeight 20, figureLine 20, gap 6 and a minimum of 105, six lines leave 94 and five
    // leave 114, so five are shown. At zero lines the loop stops, even if the plot is still too
    // low.
    while (shown > 0 && plotBottomWith(shown) - plotTop < minimumPlot)
        --shown;
    // Marks the last kept line as cut off. The added ellipsis may make it too wide, so it is
    // elided again to the panel's width.
    if (shown < lines.size() && shown > 0)
        lines.set(shown - 1,
                  elided(lines[shown - 1] + juce::String::fromUTF8(" \u2026"), fonts.figure, area.getWidth()));
    // At least one pixel each way, so that a tiny area still gives a plot with a positive size.
    const juce::Rectangle<float> plot(plotLeft, plotTop, std::max(1.0f, area.getRight() - plotLeft),
                                      std::max(1.0f, plotBottomWith(shown) - plotTop));
    // Must be set before the first call of levelPixel or harmonicSlot, since both compute from
    // this rectangle.
    layout.harmonicsPlot = plot;

    // Grid, then bars: the device's on the left of each slot, the clone's on the right.
    for (double db : ticks)
    {
        g.setColour(theme::neutral32().withAlpha(db == 0.0 ? 1.0f : 0.6f));
        g.fillRect(plot.getX(), layout.levelPixel(db) - line / 2.0f, plot.getWidth(), line);
    }
    const auto& device = content.harmonics.deviceDb;
    const auto& clone = content.harmonics.cloneDb;
    const int slots = static_cast<int>(analysis::comparedHarmonics);
    // Harmonics count from 1 and the level lists from 0. A list shorter than the number of slots
    // just leaves its bars out.
    for (int k = 1; k <= slots; ++k)
    {
        const auto slot = layout.harmonicSlot(k);
        // In a slot 100 pixels wide the device's bar covers 16 to 48 and the clone's 52 to 84,
        // which leaves 16 free on either side.
        const float barWidth = slot.getWidth() * 0.32f;
        const float between = slot.getWidth() * 0.04f;
        const auto index = static_cast<size_t>(k - 1);
        if (index < device.size())
            drawBar(g, layout, slot.getCentreX() - between / 2.0f - barWidth, barWidth, device[index], deviceColour());
        if (index < clone.size())
            drawBar(g, layout, slot.getCentreX() + between / 2.0f, barWidth, clone[index], cloneColour());
    }
    g.setColour(theme::neutral32());
    g.drawRect(plot, line);
    // From here on no text can land on the bars, so the tick labels and harmonic numbers below
    // have to sit wholly outside the plot.
    text.reserve(plot);

    const auto headingColour = theme::neutral86();
    const auto labelColour = theme::neutral70();
    const auto tickColour = theme::neutral66();
    const auto heading = elided(headingOf(content), fonts.heading, area.getWidth());
    text.place(heading, fonts.heading, headingColour, TextPlacer::boxOf(heading, fonts.heading, area.getTopLeft()),
               Role::heading);

    // The legend: a swatch and a name for each.
    float x = plotLeft;
    const float legendY = area.getY() + headingHeight + gap;
    const float swatch = 12.0f * s;
    for (const auto& [name, colour] :
         { std::pair { juce::String("device's return"), deviceColour() },
           std::pair { juce::String("clone: apply --report on the same input"), cloneColour() } })
    {
        const auto shownName = elided(name, fonts.label, area.getRight() - x - swatch - gap);
        // The swatch is drawn only when its name was placed, so a narrow panel shows no colour
        // without a name. A name elided to nothing is refused too.
        if (text.place(shownName, fonts.label, labelColour,
                       TextPlacer::boxOf(shownName, fonts.label, { x + swatch + gap, legendY }), Role::legend))
        {
            g.setColour(colour);
            g.fillRect(juce::Rectangle<float>(x, legendY + (labelHeight - swatch) / 2.0f, swatch, swatch));
        }
        x += swatch + gap + textWidth(fonts.label, shownName) + 3.0f * gap;
    }

    for (double db : ticks)
    {
        const auto t = tickText(db);
        const float w = textWidth(fonts.tick, t);
        text.place(t, fonts.tick, tickColour,
                   TextPlacer::boxOf(t, fonts.tick, { plotLeft - gap - w, layout.levelPixel(db) - tickHeight / 2.0f }),
                   Role::tick);
    }
    // Harmonic numbers, the fundamental's and the odd ones first when they crowd.
    std::vector<int> order;
    // Gives 1, 3, 5 and so on, then 2, 4, 6: in narrow slots the even numbers are the ones that
    // find their place taken.
    for (int k = 1; k <= slots; k += 2)
        order.push_back(k);
    for (int k = 2; k <= slots; k += 2)
        order.push_back(k);
    for (int k : order)
    {
        const auto t = juce::String(k);
        const float w = textWidth(fonts.tick, t);
        text.place(t, fonts.tick, tickColour,
                   TextPlacer::boxOf(t, fonts.tick,
                                     { layout.harmonicSlot(k).getCentreX() - w / 2.0f, plot.getBottom() + gap / 2.0f }),
                   Role::harmonicNumber);
    }

    const auto figureColour = theme::neutral70();
    // Mirrors the sum in plotBottomWith: the plot's bottom plus the numbers and one gap leaves
    // exactly the shown lines above the area's lower edge, unless the plot was forced to its
    // one-pixel minimum.
    float y = plot.getBottom() + numbersHeight + gap;
    for (int i = 0; i < shown; ++i)
    {
        text.place(lines[i], fonts.figure, i < firstFigureLines ? headingColour : figureColour,
                   TextPlacer::boxOf(lines[i], fonts.figure,
                                     { area.getX(), y + (figureLine - fonts.figure.getHeight()) / 2.0f }),
                   Role::figure);
        y += figureLine;
    }
}
} // namespace varenne_cli
