// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TextLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui_panels
{

// The look shared by the pop-up knob panels.
struct PanelStyle
{
    juce::Colour backgroundColour { 0xFF555555 };
    float backgroundAlpha = 0.95f;
    juce::Colour borderColour { 0xFF808080 };
    float borderAlpha = 0.5f;
    float borderThickness = 1.0f;
    float cornerRadius = 8.0f;
    float shadowAlpha = 0.3f;
    int shadowOffsetY = -2; // the shadow falls upwards, onto the plot
    int shadowRadius = 8;
    int padding = 12;
    int spacing = 16;
    int labelGap = 4;
};

// Rounded top corners and a square bottom edge: the panel sits directly on the control bar.
void paintPanelBackground(juce::Graphics& g, const PanelStyle& style, int width, int height);

// A knob with the given style; the caller owns it.
std::unique_ptr<ui_core::Rotary3DKnob> makePanelKnob(const ui_core::Rotary3DKnob::Style& style);

ui_core::Rotary3DKnob::Style panelKnobPreset();
ui_core::TextLabel::Style panelLabelPreset();

} // namespace ui_panels
