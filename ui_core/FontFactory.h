#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{

// Builds fonts the same way on JUCE 7 (no FontOptions) and JUCE 8.
juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height, float kerningFactor = 0.0f);

// The framework's default face at the given height.
juce::Font defaultFont(float height);

// How wide the text is set in the font, in pixels (JUCE 8 measures through its glyph layout).
float stringWidth(const juce::Font& font, const juce::String& text);

} // namespace ui_core
