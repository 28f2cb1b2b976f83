#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui_core
{

// A copy of an icon drawn in black, with black replaced by the given colour: icons are
// authored in black and tinted per state.
std::unique_ptr<juce::Drawable> recolouredCopy(const juce::Drawable& source, juce::Colour colour);

} // namespace ui_core
