#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{

// Builds fonts the same way on JUCE 7 (no FontOptions) and JUCE 8.
juce::Font makeFont(const juce::Typeface::Ptr& typeface, float height, float kerningFactor = 0.0f);

// The framework's default face at the given height.
juce::Font defaultFont(float height);

} // namespace ui_core
