// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Real pointer input and real screen pixels for tests that run on an X display with a window
// manager (see run-with-window-manager.sh): xdotool moves and clicks the pointer, ImageMagick's
// import grabs what the X server shows.
namespace screen_tools
{
// Moves the pointer to the screen point and clicks the left button there.
bool clickAt(juce::Point<int> screenPoint);

// Moves the pointer without clicking.
bool moveTo(juce::Point<int> screenPoint);

// Where the visible top-level window of that exact name lies on the screen, as xdotool finds it:
// windows of other toolkits (another JUCE inside a plug-in) included.
std::optional<juce::Rectangle<int>> findWindowNamed(const juce::String& name);

// The pixels the X server shows in the screen rectangle; an invalid image when the grab fails.
juce::Image grab(juce::Rectangle<int> screenArea);

// Number of pixels whose red, green or blue differ by more than `tolerance`; every pixel of a
// size mismatch counts.
int countDifferentPixels(const juce::Image& a, const juce::Image& b, int tolerance = 2);

// Writes a PNG into the build tree's screenshot folder for people to look at.
void writePng(const juce::Image& image, const juce::String& name);
} // namespace screen_tools
