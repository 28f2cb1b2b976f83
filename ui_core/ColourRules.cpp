/*
 * Turns float opacities and factors into alpha bytes, leaving a colour's red, green and blue as
 * they are.
 */
#include "ui_core/ColourRules.h"

#include <cmath>

namespace ui_core
{

juce::uint8 opacityToAlpha(float opacity) noexcept
{
    // Written as a negation so that NaN, for which the comparison is false, also gives 0.
    if (!(opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(opacity * 255.0f));
}

juce::Colour withOpacity(juce::Colour colour, float opacity) noexcept
{
    return colour.withAlpha(opacityToAlpha(opacity));
}

juce::Colour withAlphaScaled(juce::Colour colour, float factor) noexcept
{
    // Alpha 200 times 0.4 gives 80; a negative factor ends at 0.
    const auto scaled = std::lround(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<juce::uint8>(juce::jlimit(0L, 255L, scaled)));
}

float textOpacityFactor(bool enabled) noexcept
{
    return enabled ? 1.0f : 0.4f;
}

} // namespace ui_core
