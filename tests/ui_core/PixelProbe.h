#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core_test
{

// Paints a component (never on the desktop) into a transparent ARGB image of its size.
juce::Image render(juce::Component& component);

// Paints onto a solid background, so alpha blending shows as plain RGB.
juce::Image renderOver(juce::Component& component, juce::Colour background);

// A synthesized mouse event at pos on component, pressed at downPos.
juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> pos, juce::Point<float> downPos,
                         juce::ModifierKeys mods = {}, bool dragged = false);

inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> pos)
{
    return mouseAt(component, pos, pos);
}

// Number of pixels in the area whose colour is within tolerance of the given one (alpha included).
int countPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0);

// Number of pixels in the area whose alpha is above the threshold.
int countOpaque(const juce::Image& image, juce::Rectangle<int> area, int alphaThreshold = 0);

// Largest alpha found in the area.
int maxAlpha(const juce::Image& image, juce::Rectangle<int> area);

// Writes the image as PNG into the gallery folder of the build tree.
void saveToGallery(const juce::Image& image, const juce::String& name);

} // namespace ui_core_test
