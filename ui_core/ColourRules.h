#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{

// Opacity as an alpha byte: round(opacity x 255), 0 at or below 0, 255 at or above 1.
juce::uint8 opacityToAlpha(float opacity) noexcept;

// The colour with its alpha replaced by the given opacity.
juce::Colour withOpacity(juce::Colour colour, float opacity) noexcept;

// The colour with its alpha multiplied by factor, rounded and capped at 255.
juce::Colour withAlphaScaled(juce::Colour colour, float factor) noexcept;

// Text alpha factor: disabled widgets draw their text at 40 %.
float textOpacityFactor(bool enabled) noexcept;

} // namespace ui_core
