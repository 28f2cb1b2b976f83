// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture/PictureText.h"

#include "ui_core/FontFactory.h"
#include "ui_core/Theme.h"

namespace varenne_cli
{
namespace
{
using ui_core::theme::FontFamily;
using ui_core::theme::FontWeight;

juce::Font face(FontFamily family, FontWeight weight, float height)
{
    return ui_core::makeFont(ui_core::theme::typefaceFor(family, weight), height);
}

const juce::String ellipsis = juce::String::fromUTF8("\u2026");
} // namespace

PictureFonts::PictureFonts(float pictureScale)
    : scale(pictureScale), title(face(FontFamily::Nunito, FontWeight::SemiBold, 16.0f * pictureScale)),
      heading(face(FontFamily::Nunito, FontWeight::SemiBold, 14.0f * pictureScale)),
      tick(face(FontFamily::Inter, FontWeight::Regular, 11.5f * pictureScale)),
      label(face(FontFamily::Nunito, FontWeight::Regular, 13.0f * pictureScale)),
      figure(face(FontFamily::Nunito, FontWeight::Regular, 13.0f * pictureScale))
{
}

// Lays the line out with the same call that place uses, so the measured and the drawn width agree.
// Whitespace counts towards the width.
float textWidth(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}

juce::String elided(const juce::String& text, const juce::Font& font, float maxWidth)
{
    if (textWidth(font, text) <= maxWidth)
        return text;
    // The longest start that fits with the ellipsis (widths grow with the length).
    int low = 0;
    // Binary search over the number of characters kept: low is the longest length found to fit so
    // far, high the longest still possible.
    int high = text.length();
    while (low < high)
    {
        // Rounds up so that the search ends: with low 3 and high 4 it tries 4, whereas rounding
        // down would try 3 again and again.
        const int mid = (low + high + 1) / 2;
        if (textWidth(font, text.substring(0, mid).trimEnd() + ellipsis) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    // Spaces before the cut are trimmed, so the ellipsis follows the last word directly. The empty
    // result is one that place refuses to draw.
    return low == 0 ? juce::String() : text.substring(0, low).trimEnd() + ellipsis;
}

juce::StringArray wrapped(const juce::String& text, const juce::Font& font, float maxWidth)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens(text, " ", ""))
    {
        // Several spaces in a row produce empty tokens; skipping them joins the words with a
        // single space.
        if (word.isEmpty())
            continue;
        const auto longer = line.isEmpty() ? word : line + " " + word;
        if (textWidth(font, longer) <= maxWidth)
        {
            line = longer;
            continue;
        }
        if (line.isNotEmpty())
            lines.add(line);
        // The word that did not fit starts the next line. Eliding leaves it unchanged if it fits
        // alone, and in a width too small for even one character the word disappears.
        line = elided(word, font, maxWidth);
    }
    if (line.isNotEmpty())
        lines.add(line);
    return lines;
}

// Keeps references to the graphics and the layout, so both must outlive the placer.
TextPlacer::TextPlacer(juce::Graphics& g, juce::Rectangle<float> picture, PictureLayout& layout)
    : graphics(g), bounds(picture), placed(layout)
{
}

// Affects only later placements; text already drawn there stays.
void TextPlacer::reserve(juce::Rectangle<float> area)
{
    reserved.push_back(area);
}

juce::Rectangle<float> TextPlacer::boxOf(const juce::String& text, const juce::Font& font, juce::Point<float> topLeft)
{
    return { topLeft.x, topLeft.y, textWidth(font, text), font.getHeight() };
}

// Tests the box against the picture, the reserved areas and the texts recorded so far. An empty
// box is refused, while boxes that only share an edge do not count as overlapping.
bool TextPlacer::fits(juce::Rectangle<float> box) const
{
    if (box.isEmpty() || !bounds.contains(box))
        return false;
    for (const auto& area : reserved)
        if (area.intersects(box))
            return false;
    for (const auto& text : placed.texts)
        if (text.box.intersects(box))
            return false;
    return true;
}

void TextPlacer::record(const juce::String& text, juce::Rectangle<float> box, PictureLayout::TextRole role)
{
    placed.texts.push_back({ text, box, role });
}

bool TextPlacer::place(const juce::String& text, const juce::Font& font, juce::Colour colour,
                       juce::Rectangle<float> box, PictureLayout::TextRole role)
{
    if (text.isEmpty() || !fits(box))
        return false;
    juce::GlyphArrangement glyphs;
    // Glyphs are positioned by their baseline, so the ascent is added to the box's top.
    glyphs.addLineOfText(font, text, box.getX(), box.getY() + font.getAscent());
    graphics.setColour(colour);
    glyphs.draw(graphics);
    // Recorded only after drawing, which both reports the text to the layout's reader and blocks
    // its box for later texts.
    record(text, box, role);
    return true;
}

bool TextPlacer::placeUpwards(const juce::String& text, const juce::Font& font, juce::Colour colour,
                              juce::Rectangle<float> box, PictureLayout::TextRole role)
{
    if (text.isEmpty() || !fits(box))
        return false;
    // Laid out along the x axis from the origin, then turned about it and moved to the box's
    // bottom left.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, font.getAscent());
    // The quarter turn sends a point (x, y) to (y, -x). For a text 50 wide and 12 high the far
    // corner (50, 12) becomes (12, -50), so after the move the line starts at the box's bottom and
    // ends 50 pixels higher.
    const auto turn =
        juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi).translated(box.getX(), box.getBottom());
    graphics.setColour(colour);
    glyphs.draw(graphics, turn);
    record(text, box, role);
    return true;
}
} // namespace varenne_cli
