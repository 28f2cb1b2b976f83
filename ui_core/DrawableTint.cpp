/*
 * Tints a fresh copy, so the black source can be tinted again later.
 */
#include "ui_core/DrawableTint.h"

namespace ui_core
{

std::unique_ptr<juce::Drawable> recolouredCopy(const juce::Drawable& source, juce::Colour colour)
{
    auto copy = source.createCopy();
    copy->replaceColour(juce::Colours::black, colour);
    return copy;
}

} // namespace ui_core
