// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picture/Picture.h"
#include "picture/PictureText.h"

namespace varenne_cli
{
// The curve over its axes, the measured pairs, the covered range and the legend, within `area`.
void drawCurvePanel(juce::Graphics& g, TextPlacer& text, const PictureFonts& fonts, const PictureContent& content,
                    juce::Rectangle<float> area, PictureLayout& layout);

// The device's and the clone's harmonics as bars, with the figures under them, within `area`.
void drawHarmonicsPanel(juce::Graphics& g, TextPlacer& text, const PictureFonts& fonts, const PictureContent& content,
                        juce::Rectangle<float> area, PictureLayout& layout);
} // namespace varenne_cli
