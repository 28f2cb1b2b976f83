/*
 * Paints a rounded card with a title, message, signal chain diagram and hint stacked in one
 * column, and computes the height that column needs. Text is measured afresh for each paint and
 * each height request, so setters only store and repaint. When the card is too short, a cursor
 * hands out the remaining height from the top down, so the later sections shrink or vanish first.
 */
#include "ui_core/WarningOverlayPanel.h"

#include "ui_core/FontFactory.h"
#include "ui_core/SignalChainDiagram.h"

#include <cmath>

namespace ui_core
{
namespace
{
constexpr float wrappedLineSpacing = 1.2f;
constexpr float unlimitedLayoutHeight = 10000000.0f;

int ceilToInt(float value)
{
    return static_cast<int>(std::ceil(value));
}

// A section cut short by a small card shows only what fits.
void drawClipped(juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<int> area)
{
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(area);
    layout.draw(g, area.toFloat());
}

// Takes a section of the given height from the top of the remaining column, then its gap.
struct ColumnCursor
{
    int top;
    int remaining;

    // Both the section and its gap are limited to what is left. With 50 remaining, a height of 30
    // and a gap of 12 leave 8 and move top by 42; a height of 60 is cut to 50 with no gap. The
    // granted height is left in taken.
    int take(int height, int gap)
    {
        const int h = juce::jmin(remaining, height);
        remaining -= h;
        const int g = juce::jmin(remaining, gap);
        remaining -= g;
        const int sectionTop = top;
        top += h + g;
        taken = h;
        return sectionTop;
    }

    // Declared last so that brace initialisation with two values fills top and remaining. It holds
    // the result of the latest take call, so read it before the next one.
    int taken = 0;
};
} // namespace

juce::Font WarningOverlayPanel::Style::defaultStyleFont(float height)
{
    return defaultFont(height);
}

WarningOverlayPanel::WarningOverlayPanel()
{
    setInterceptsMouseClicks(false, false);
}

void WarningOverlayPanel::setStyle(const Style& newStyle)
{
    style = newStyle;
    repaint();
}

void WarningOverlayPanel::setTitle(const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void WarningOverlayPanel::setMessage(const juce::String& newMessage)
{
    message = newMessage;
    repaint();
}

void WarningOverlayPanel::setHint(const juce::String& newHint)
{
    hint = newHint;
    repaint();
}

// Measures all glyphs (-1), whitespace included, and rounds up. Both callers check for an empty
// title first.
int WarningOverlayPanel::titleHeight() const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(style.titleFont, title, 0.0f, 0.0f);
    return ceilToInt(glyphs.getBoundingBox(0, -1, true).getHeight());
}

// Serves both message and hint, which therefore share the message font and colour. The huge layout
// height keeps lines from being dropped here; cutting to the card is left to drawClipped.
juce::TextLayout WarningOverlayPanel::layoutWrapped(const juce::String& text, float width) const
{
    juce::AttributedString attributed;
    attributed.append(text, style.messageFont, style.messageColour);
    attributed.setJustification(juce::Justification::topLeft);
    attributed.setLineSpacing(wrappedLineSpacing);
    attributed.setWordWrap(juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout(attributed, width, unlimitedLayoutHeight);
    return layout;
}

int WarningOverlayPanel::getPreferredHeight() const
{
    // Wraps at the preferred width, not the current one. In a card of another width, paint may
    // break lines differently and need a different height.
    const float columnWidth = static_cast<float>(preferredWidth - 2 * style.padding);
    int height = 2 * style.padding;
    if (title.isNotEmpty())
        height += titleHeight() + style.titleGap;
    // The gap is added even when nothing follows. With padding 16, a message 33.6 high and a
    // sectionGap of 12, the total is 32 + 34 + 12 = 78.
    if (message.isNotEmpty())
        height += ceilToInt(layoutWrapped(message, columnWidth).getHeight()) + style.sectionGap;
    if (style.diagramHeight > 0)
        height += style.diagramHeight + style.sectionGap;
    if (hint.isNotEmpty())
        height += ceilToInt(layoutWrapped(hint, columnWidth).getHeight());
    return height;
}

void WarningOverlayPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(style.backgroundColour);
    g.fillRoundedRectangle(bounds, style.cornerRadius);

    const float t = style.borderThickness;
    g.setColour(style.borderColour);
    // A stroke is centred on its path, so the inset of half the thickness keeps it within the
    // bounds: at t = 2 and width 100 the path runs from 1 to 99.
    g.drawRoundedRectangle(
        { t / 2.0f, t / 2.0f, juce::jmax(0.0f, bounds.getWidth() - t), juce::jmax(0.0f, bounds.getHeight() - t) },
        style.cornerRadius, t);

    const int left = style.padding;
    const int columnWidth = juce::jmax(0, getWidth() - 2 * style.padding);
    ColumnCursor column { style.padding, juce::jmax(0, getHeight() - 2 * style.padding) };

    if (title.isNotEmpty())
    {
        const int top = column.take(titleHeight(), style.titleGap);
        g.setColour(style.titleColour);
        g.setFont(style.titleFont);
        g.drawText(title, juce::Rectangle<int>(left, top, columnWidth, column.taken), juce::Justification::centredLeft,
                   true);
    }

    if (message.isNotEmpty())
    {
        const auto layout = layoutWrapped(message, static_cast<float>(columnWidth));
        const int top = column.take(ceilToInt(layout.getHeight()), style.sectionGap);
        drawClipped(g, layout, { left, top, columnWidth, column.taken });
    }

    if (style.diagramHeight > 0)
    {
        // Must be read before take, which lowers remaining.
        const int height = juce::jmin(column.remaining, style.diagramHeight);
        const int top = column.take(style.diagramHeight, style.sectionGap);
        const SignalChainDiagram diagram { style.diagramBoxColour, style.diagramLineColour, style.diagramFont };
        diagram.draw(g, { left, top, columnWidth, height });
    }

    if (hint.isNotEmpty())
    {
        const auto layout = layoutWrapped(hint, static_cast<float>(columnWidth));
        const int top = column.top;
        // The hint comes last and gets all the height left over, not its measured height; any
        // excess text is clipped.
        const int height = column.remaining;
        column.take(height, 0);
        drawClipped(g, layout, { left, top, columnWidth, height });
    }
}

} // namespace ui_core
