// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/PicturePanels.h"

#include "analysis/CurveTable.h"
#include "ui_core/Theme.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
namespace theme = ui_core::theme;
using Role = PictureLayout::TextRole;

// The output axis reaches a little past the curve's largest magnitude, in quarters, at least
// +-1 and at most +-4 (a wilder curve leaves the axes).
double yExtentOf(const PictureContent& content)
{
    // Starting at 1 gives the lower bound, and non-finite values are skipped so they cannot spoil
    // the axis. A largest value of 1.1 becomes 4.4 quarters, rounded up to 5, so the axis ends at
    // 1.25. The small subtraction keeps a value a rounding error above a quarter from gaining
    // another one.
    double largest = 1.0;
    for (double v : content.table)
        if (std::isfinite(v))
            largest = std::max(largest, std::abs(v));
    for (const auto& p : content.pairs)
        if (std::isfinite(p.y))
            largest = std::max(largest, std::abs(p.y));
    return std::min(4.0, std::ceil(largest * 4.0 - 1e-9) / 4.0);
}

// Tick values from -extent to +extent at multiples of step, the most telling first: the ends
// and 0, then the rest from the outside in (a crowded axis keeps those placed first).
std::vector<double> ticksOf(double extent, double step)
{
    // The ends are the last multiples inside the extent, not the extent itself: 1.25 with step 0.5
    // has count 2 and gives -1, 1, 0, -0.5, 0.5. The 1e-9 rescues a quotient that lands just under
    // a whole number. The step must not exceed the extent, or count is 0 and zero appears three
    // times.
    std::vector<double> values;
    const int count = static_cast<int>(std::floor(extent / step + 1e-9));
    values.push_back(-count * step);
    values.push_back(count * step);
    values.push_back(0.0);
    for (int i = count - 1; i > 0; --i)
    {
        values.push_back(-i * step);
        values.push_back(i * step);
    }
    return values;
}

// For the extents yExtentOf can give, from 1 to 4 in quarters, this makes three to seven ticks:
// 1.5 has seven at step 0.5, 1.75 has three at step 1, and 4 has five at step 2.
double yStepFor(double extent)
{
    return extent <= 1.5 ? 0.5 : (extent <= 3.0 ? 1.0 : 2.0);
}

// Rounded to hundredths, with trailing zeros dropped by tickText: -0.847 to 0.9 reads as -0.85 ..
// 0.9.
juce::String rangeText(double from, double to)
{
    return tickText(std::round(from * 100.0) / 100.0) + " .. " + tickText(std::round(to * 100.0) / 100.0);
}

// Whether part of the input range lies outside the covered range (by more than a table step).
bool hasExtension(const PictureContent& content)
{
    // Without a covered range there is nothing to call an extension. The tolerance of 0.001 at
    // each end keeps a range that stops at 0.9995 from getting a legend entry.
    return content.covered && (content.covered->lowest > -0.999 || content.covered->highest < 0.999);
}

// One legend entry: the kind picks the shape drawSwatch draws, so a new kind needs a case there
// too.
struct LegendItem
{
    enum class Kind
    {
        curve,
        extension,
        dots,
        band,
        identity
    };
    Kind kind;
    juce::Colour colour;
    juce::String text;
};

// The plot and the legend both take their colours from these functions, so a change here keeps the
// two in step.
juce::Colour curveColour()
{
    return theme::accent90();
}
juce::Colour extensionColour()
{
    return theme::accent90().withAlpha(0.6f);
}
// Mostly transparent, so that overlapping dots add up and dense regions stand out.
juce::Colour dotColour()
{
    return theme::neutral66().withAlpha(0.2f);
}
juce::Colour risingColour()
{
    return theme::neutral70().withAlpha(0.2f);
}
juce::Colour fallingColour()
{
    return theme::neutral42().withAlpha(0.3f);
}
juce::Colour bandColour()
{
    return theme::neutral14();
}
juce::Colour identityColour()
{
    return theme::neutral42();
}

// The order here is the order in which flowLegend lays the items out. Pairs, band and extension
// are listed only when the content has them.
std::vector<LegendItem> legendOf(const PictureContent& content)
{
    std::vector<LegendItem> items;
    items.push_back({ LegendItem::Kind::curve, curveColour(), "curve" });
    if (!content.pairs.empty())
    {
        // Swatches use the opaque colours: a few separate dots at the plot's low alpha would
        // hardly show.
        if (content.branchesDiffer)
        {
            items.push_back({ LegendItem::Kind::dots, risingColour().withAlpha(1.0f), "pairs, X rising" });
            items.push_back({ LegendItem::Kind::dots, fallingColour().withAlpha(1.0f), "pairs, X falling" });
        }
        else
            items.push_back({ LegendItem::Kind::dots, theme::neutral66(), "measured pairs" });
    }
    if (content.covered)
        items.push_back({ LegendItem::Kind::band, bandColour(),
                          "covered input " + rangeText(content.covered->lowest, content.covered->highest) });
    if (hasExtension(content))
        items.push_back({ LegendItem::Kind::extension, extensionColour(), "extended" });
    items.push_back({ LegendItem::Kind::identity, identityColour(), "y = x" });
    return items;
}

// Where each legend item goes when they flow left to right in rows `width` wide.
struct LegendPlace
{
    // Measured from the legend's left edge, not the panel's; the row is turned into a height when
    // the legend is drawn.
    float x = 0.0f;
    int row = 0;
};

// Returns one place per item, in the same order, and sets `rows` to the number of rows used, 0 for
// no items. At scale 1, items 100, 120 and 90 wide in a width of 250 go to x = 0 and 116 in the
// first row; the third would end at 342, so it starts the second row.
std::vector<LegendPlace> flowLegend(const std::vector<LegendItem>& items, const PictureFonts& fonts, float width,
                                    int& rows)
{
    const float s = fonts.scale;
    // The swatch width and the space after it must match those used when drawCurvePanel draws the
    // legend, or the texts will not sit where they were measured.
    const float swatch = 18.0f * s;
    const float inner = 5.0f * s;
    const float spacing = 16.0f * s;
    std::vector<LegendPlace> places;
    float x = 0.0f;
    int row = 0;
    for (const auto& item : items)
    {
        const float itemWidth = swatch + inner + textWidth(fonts.label, item.text);
        // The first condition lets an item wider than the whole row stand alone at its start
        // instead of leaving an empty row above it.
        if (x > 0.0f && x + itemWidth > width)
        {
            ++row;
            x = 0.0f;
        }
        places.push_back({ x, row });
        x += itemWidth + spacing;
    }
    rows = items.empty() ? 0 : row + 1;
    return places;
}

void drawSwatch(juce::Graphics& g, const LegendItem& item, juce::Rectangle<float> box, float s)
{
    const float midY = box.getCentreY();
    const float thickness = 2.0f * s;
    switch (item.kind)
    {
    case LegendItem::Kind::curve:
        g.setColour(item.colour);
        g.fillRect(box.getX(), midY - thickness / 2.0f, box.getWidth(), thickness);
        break;
    case LegendItem::Kind::extension:
    {
        // Dash, gap and dash, each a third of the box, to resemble the dashed line in the plot.
        g.setColour(item.colour);
        const float dash = box.getWidth() / 3.0f;
        g.fillRect(box.getX(), midY - thickness / 2.0f, dash, thickness);
        g.fillRect(box.getX() + 2.0f * dash, midY - thickness / 2.0f, dash, thickness);
        break;
    }
    case LegendItem::Kind::dots:
    {
        g.setColour(item.colour);
        const float r = 2.0f * s;
        for (float fx : { 0.2f, 0.5f, 0.8f })
            g.fillEllipse(box.getX() + fx * box.getWidth() - r, midY - r, 2.0f * r, 2.0f * r);
        break;
    }
    case LegendItem::Kind::band:
        g.setColour(item.colour);
        g.fillRect(box.reduced(0.0f, box.getHeight() * 0.15f));
        g.setColour(theme::neutral32());
        g.drawRect(box.reduced(0.0f, box.getHeight() * 0.15f), 1.0f);
        break;
    case LegendItem::Kind::identity:
        g.setColour(item.colour);
        g.drawLine(box.getX(), box.getBottom() - 2.0f * s, box.getRight(), box.getY() + 2.0f * s, 1.0f * s);
        break;
    }
}

// The curve between two inputs, joined through the table's entries as evaluateCurve reads it.
juce::Path curvePath(const std::vector<double>& table, double from, double to, const PictureLayout& layout)
{
    // An empty path means nothing to draw: too few entries, an empty range, or a NaN bound, which
    // the negated comparison also catches. `from` must be at least -1, because the index computed
    // from it is converted to an unsigned type.
    juce::Path path;
    if (table.size() < 2 || !(to > from))
        return path;
    const double last = static_cast<double>(table.size() - 1);
    const auto at = [&](double x) { return layout.curvePixel(x, analysis::evaluateCurve(table, x)); };
    path.startNewSubPath(at(from));
    // The first entry strictly right of `from`, so the start point is not repeated. With five
    // entries, at -1, -0.5, 0, 0.5 and 1, a start of -0.25 gives floor(1.5) + 1 = 2, the entry at
    // 0. Ending at 0.6, the path takes the entries at 0 and 0.5, then the interpolated end.
    const auto first = static_cast<size_t>(std::floor((from + 1.0) / 2.0 * last)) + 1;
    for (size_t i = first; i < table.size(); ++i)
    {
        const double x = 2.0 * static_cast<double>(i) / last - 1.0;
        if (x >= to)
            break;
        path.lineTo(layout.curvePixel(x, table[i]));
    }
    path.lineTo(at(to));
    return path;
}

void drawCurve(juce::Graphics& g, const PictureContent& content, const PictureLayout& layout, float s)
{
    // A single non-finite entry drops the whole curve, so no such value reaches a path.
    if (content.table.size() < 2)
        return;
    for (double v : content.table)
        if (!std::isfinite(v))
            return;
    const juce::PathStrokeType stroke(2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // Without a covered range the solid part spans -1 to 1 and both extension ranges are empty.
    // `high` is clamped from `low` upwards, so the solid range never runs backwards, even if the
    // covered range lies outside the axis.
    const double low = content.covered ? std::clamp(content.covered->lowest, -1.0, 1.0) : -1.0;
    const double high = content.covered ? std::clamp(content.covered->highest, low, 1.0) : 1.0;

    // The extension beyond the covered range: dashed and dimmed.
    const float dashes[] = { 7.0f * s, 5.0f * s };
    for (const auto& [from, to] : { std::pair { -1.0, low }, std::pair { high, 1.0 } })
    {
        // An empty path marks a side where the covered range reaches the end of the axis.
        const auto path = curvePath(content.table, from, to, layout);
        if (path.isEmpty())
            continue;
        // createDashedStroke produces the outline of the dashes, already at their width, so the
        // result is filled rather than stroked.
        juce::Path dashed;
        juce::PathStrokeType(2.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
            .createDashedStroke(dashed, path, dashes, 2);
        g.setColour(extensionColour());
        g.fillPath(dashed);
    }
    // Drawn after the extensions, so the solid line's rounded ends cover the places where they
    // meet.
    g.setColour(curveColour());
    g.strokePath(curvePath(content.table, low, high, layout), stroke);
}

void drawPairs(juce::Graphics& g, const PictureContent& content, const PictureLayout& layout, float s)
{
    const auto& pairs = content.pairs;
    if (pairs.empty())
        return;
    // Division rounded up, so at most maxScatterPoints dots are drawn. With a limit of 4, ten
    // pairs give (10 + 3) / 4 = 3 and the dots are pairs 0, 3, 6 and 9. The early return above
    // keeps the stride from being 0, which would never end the loop.
    const size_t stride = (pairs.size() + maxScatterPoints - 1) / maxScatterPoints;
    const float r = 1.8f * s;
    // X's direction at each pair: where it goes next (the last pair keeps the one before).
    bool rising = true;
    for (size_t i = 0; i < pairs.size(); i += stride)
    {
        if (!std::isfinite(pairs[i].x) || !std::isfinite(pairs[i].y))
            continue;
        if (content.branchesDiffer)
        {
            // Compares with the very next pair, not the next one drawn, so thinning the dots does
            // not blur the direction. Where X holds still, the last known direction stays.
            if (i + 1 < pairs.size() && pairs[i + 1].x != pairs[i].x)
                rising = pairs[i + 1].x > pairs[i].x;
            g.setColour(rising ? risingColour() : fallingColour());
        }
        else
            g.setColour(dotColour());
        const auto p = layout.curvePixel(pairs[i].x, pairs[i].y);
        g.fillEllipse(p.x - r, p.y - r, 2.0f * r, 2.0f * r);
    }
}

void drawAxes(juce::Graphics& g, const PictureContent& content, const PictureLayout& layout,
              const std::vector<double>& xTicks, const std::vector<double>& yTicks, float s)
{
    // The band goes first so that the grid, frame and identity line lie on top of it; the caller
    // draws pairs and curve later, above them all.
    const auto plot = layout.curvePlot;
    if (content.covered)
    {
        const float left = layout.curvePixel(std::clamp(content.covered->lowest, -1.0, 1.0), 0.0).x;
        const float right = layout.curvePixel(std::clamp(content.covered->highest, -1.0, 1.0), 0.0).x;
        g.setColour(bandColour());
        g.fillRect(juce::Rectangle<float>(left, plot.getY(), right - left, plot.getHeight()));
    }
    const float line = std::max(1.0f, s);
    for (double x : xTicks)
    {
        // The exact comparison works because ticksOf adds zero as a literal, not as a computed
        // multiple.
        g.setColour(x == 0.0 ? theme::neutral32() : theme::neutral32().withAlpha(0.6f));
        const float px = layout.curvePixel(x, 0.0).x;
        g.fillRect(px - line / 2.0f, plot.getY(), line, plot.getHeight());
    }
    for (double y : yTicks)
    {
        g.setColour(y == 0.0 ? theme::neutral32() : theme::neutral32().withAlpha(0.6f));
        const float py = layout.curvePixel(0.0, y).y;
        g.fillRect(plot.getX(), py - line / 2.0f, plot.getWidth(), line);
    }
    g.setColour(theme::neutral32());
    g.drawRect(plot, line);

    // The identity, faint.
    const double reach = std::min(1.0, layout.yExtent);
    g.setColour(identityColour());
    g.drawLine(juce::Line<float>(layout.curvePixel(-reach, -reach), layout.curvePixel(reach, reach)), line);
}
} // namespace

juce::String tickText(double value)
{
    // Rounding first turns a tiny negative such as -0.001 into "0" rather than a zero with a minus
    // sign. After that 2.00 loses its zeros and then its point to become "2", and 0.50 becomes
    // "0.5". Negative numbers get the typographic minus, not a hyphen, so the text is for display
    // and not for parsing.
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == 0.0)
        return "0";
    auto text = juce::String(std::abs(rounded), 2);
    while (text.endsWithChar('0'))
        text = text.dropLastCharacters(1);
    if (text.endsWithChar('.'))
        text = text.dropLastCharacters(1);
    return rounded < 0.0 ? juce::String::fromUTF8("\u2212") + text : text;
}

// Works in a fixed order: choose the axes, find a plot size that leaves room for the texts, draw,
// reserve the plot's area, then place the texts around it. It also fills in the layout's yExtent
// and curvePlot, which must be set before anything is mapped through curvePixel.
void drawCurvePanel(juce::Graphics& g, TextPlacer& text, const PictureFonts& fonts, const PictureContent& content,
                    juce::Rectangle<float> area, PictureLayout& layout)
{
    const float s = fonts.scale;
    const float gap = 6.0f * s;
    layout.yExtent = yExtentOf(content);
    const auto xTicks = ticksOf(1.0, 0.5);
    const auto yTicks = ticksOf(layout.yExtent, yStepFor(layout.yExtent));
    const auto legend = legendOf(content);
    auto xLabel = juce::String("input X, of its peak");
    // The peak is optional and rounded to a tenth: -3.14 is shown as -3.1 dBFS.
    if (content.peakXDbfs)
        xLabel << " (" << tickText(std::round(*content.peakXDbfs * 10.0) / 10.0) << " dBFS)";
    const juce::String yLabel = "output Y, of its peak";

    const float tickHeight = fonts.tick.getHeight();
    const float labelHeight = fonts.label.getHeight();
    float yTickWidth = 0.0f;
    for (double y : yTicks)
        yTickWidth = std::max(yTickWidth, textWidth(fonts.tick, tickText(y)));
    // The label of the last X tick is centred on the plot's right edge, so half of it sticks out
    // and needs room there.
    const float lastTickHalf = textWidth(fonts.tick, tickText(1.0)) / 2.0f;
    // The thickest stroke reaches this far past the axes.
    const float overhang = 2.0f * s + 1.0f;

    // As much as fits, leaving the plot at least 40 % of the panel each way: everything, then
    // without the legend, without the axis labels, without the ticks.
    bool showTicks = true;
    bool showLabels = true;
    bool showLegend = true;
    std::vector<LegendPlace> legendPlaces;
    int legendRows = 0;
    float legendLeft = area.getX();
    juce::Rectangle<float> plot;
    // Each round recomputes the plot from scratch with one thing less around it and stops at the
    // first that is large enough. A panel 400 wide and 300 high needs a plot of at least 160 by
    // 120. If no round passes, the values of the last one stay: no ticks, labels or legend.
    for (int detail = 3; detail >= 0; --detail)
    {
        showLegend = detail >= 3;
        showLabels = detail >= 2;
        showTicks = detail >= 1;
        float left = area.getX() + overhang;
        if (showLabels)
            left += labelHeight + gap;
        // The legend starts beside the Y label's column but under the Y tick labels, so its edge
        // is taken before their width is added.
        legendLeft = left;
        if (showTicks)
            left += yTickWidth + gap;
        const float right = area.getRight() - std::max(overhang, showTicks ? lastTickHalf : 0.0f);
        const float top = area.getY() + std::max(overhang, showTicks ? tickHeight / 2.0f : 0.0f);
        float bottom = area.getBottom() - overhang;
        if (showTicks)
            bottom -= tickHeight + gap * 0.75f;
        if (showLabels)
            bottom -= labelHeight + gap / 2.0f;
        legendRows = 0;
        if (showLegend)
        {
            // The number of rows depends on the panel's width, and each row is taken off the
            // plot's height, so a narrow panel can lose its legend for lack of height.
            legendPlaces = flowLegend(legend, fonts, area.getRight() - legendLeft, legendRows);
            bottom -= static_cast<float>(legendRows) * (labelHeight + gap / 2.0f) + gap / 2.0f;
        }
        // At least one pixel each way, so a tiny panel does not give a plot of zero or negative
        // size.
        plot = { left, top, std::max(1.0f, right - left), std::max(1.0f, bottom - top) };
        if (plot.getWidth() >= 0.4f * area.getWidth() && plot.getHeight() >= 0.4f * area.getHeight())
            break;
    }
    layout.curvePlot = plot;

    drawAxes(g, content, layout, xTicks, yTicks, s);
    {
        // Values beyond the largest axis extent would otherwise be drawn over the labels. The clip
        // is widened by the overhang so that strokes and dots lying on the plot's edge are not cut
        // in half.
        juce::Graphics::ScopedSaveState clipped(g);
        g.reduceClipRegion(plot.expanded(overhang).getSmallestIntegerContainer());
        drawPairs(g, content, layout, s);
        drawCurve(g, content, layout, s);
    }
    // Reserved before any text is placed, so that the placer keeps texts off the plot.
    text.reserve(plot.expanded(overhang));

    const auto tickColour = theme::neutral66();
    const auto labelColour = theme::neutral70();
    // Clear of the reserved plot by a little more than rounding.
    float below = plot.getBottom() + overhang + gap / 4.0f;
    if (showTicks)
    {
        // The order of ticksOf matters here: the ends and zero are placed before the labels that
        // may find no room.
        for (double x : xTicks)
        {
            const auto t = tickText(x);
            const float px = layout.curvePixel(x, 0.0).x;
            text.place(t, fonts.tick, tickColour,
                       TextPlacer::boxOf(t, fonts.tick, { px - textWidth(fonts.tick, t) / 2.0f, below }), Role::tick);
        }
        // `below` moves down past each row of text. Its steps add up to the space taken off
        // `bottom` while fitting the plot, so a spacing changed in one place must be changed in
        // the other.
        below += tickHeight + gap / 2.0f;
        for (double y : yTicks)
        {
            const auto t = tickText(y);
            const float py = layout.curvePixel(0.0, y).y;
            const float w = textWidth(fonts.tick, t);
            text.place(t, fonts.tick, tickColour,
                       TextPlacer::boxOf(t, fonts.tick, { plot.getX() - overhang - gap - w, py - tickHeight / 2.0f }),
                       Role::tick);
        }
    }
    if (showLabels)
    {
        const auto x = elided(xLabel, fonts.label, plot.getWidth());
        const float w = textWidth(fonts.label, x);
        text.place(x, fonts.label, labelColour,
                   TextPlacer::boxOf(x, fonts.label, { plot.getCentreX() - w / 2.0f, below }), Role::axisLabel);
        below += labelHeight + gap / 2.0f;

        // The Y label runs upwards, so its text width counts as height: it is shortened to the
        // plot's height and centred on it.
        const auto y = elided(yLabel, fonts.label, plot.getHeight());
        const float h = textWidth(fonts.label, y);
        text.placeUpwards(y, fonts.label, labelColour, { area.getX(), plot.getCentreY() - h / 2.0f, labelHeight, h },
                          Role::axisLabel);
    }
    // Uses the places found in the round that was accepted; legendPlaces and legend share their
    // indices.
    if (showLegend)
    {
        below += gap / 2.0f;
        const float swatch = 18.0f * s;
        const float inner = 5.0f * s;
        for (size_t i = 0; i < legend.size(); ++i)
        {
            const auto& item = legend[i];
            const float x = legendLeft + legendPlaces[i].x;
            const float y = below + static_cast<float>(legendPlaces[i].row) * (labelHeight + gap / 2.0f);
            // The swatch is drawn only when its text found room, so no symbol is left without a
            // name.
            if (text.place(item.text, fonts.label, labelColour,
                           TextPlacer::boxOf(item.text, fonts.label, { x + swatch + inner, y }), Role::legend))
                drawSwatch(g, item, { x, y, swatch, labelHeight }, s);
        }
    }
}
} // namespace varenne_cli
