// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picture/Picture.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace varenne_cli
{
// The picture's faces at one scale (1 at 640 pixels): the plug-in's own typefaces.
struct PictureFonts
{
    explicit PictureFonts(float scale);

    float scale;
    juce::Font title;   // the title line
    juce::Font heading; // a panel's heading
    juce::Font tick;    // tick values
    juce::Font label;   // axis labels and the legend
    juce::Font figure;  // the figures under the harmonics
};

// The width of one line of text as it is drawn.
float textWidth(const juce::Font& font, const juce::String& text);

// The text, shortened with an ellipsis when it is wider than maxWidth; empty when not even its
// first character fits.
juce::String elided(const juce::String& text, const juce::Font& font, float maxWidth);

// The text broken into lines at its spaces so that each fits maxWidth; a word too long for a
// line is elided.
juce::StringArray wrapped(const juce::String& text, const juce::Font& font, float maxWidth);

// Draws text only where it overlaps nothing: no other text, no reserved area (the plots), and
// stays within the picture. What it draws goes into the layout.
class TextPlacer
{
public:
    TextPlacer(juce::Graphics& g, juce::Rectangle<float> picture, PictureLayout& layout);

    // No text may cover this area.
    void reserve(juce::Rectangle<float> area);

    // The box of one line of text with its top left at `topLeft`.
    static juce::Rectangle<float> boxOf(const juce::String& text, const juce::Font& font, juce::Point<float> topLeft);

    // Draws the line of text in `box` (from boxOf) when the box overlaps nothing; false otherwise.
    bool place(const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> box,
               PictureLayout::TextRole role);

    // The same for text turned a quarter anticlockwise, read from bottom to top: `box` is upright
    // (the font's height wide, the text's width tall).
    bool placeUpwards(const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Rectangle<float> box,
                      PictureLayout::TextRole role);

private:
    bool fits(juce::Rectangle<float> box) const;
    void record(const juce::String& text, juce::Rectangle<float> box, PictureLayout::TextRole role);

    juce::Graphics& graphics;
    juce::Rectangle<float> bounds;
    PictureLayout& placed;
    std::vector<juce::Rectangle<float>> reserved;
};
} // namespace varenne_cli
