// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui_panels/SmoothingControlsPanel.h"

namespace ui_panels
{

// Shows a single knob for whole numbers from 1 to 1024, with 1 restored on a double click, over
// the shared panel background. The constructor sets the size last so that the resized() call it
// causes finds the knob already there.
SmoothingControlsPanel::SmoothingControlsPanel()
{
    style.spacing = 4;

    knob = makePanelKnob(panelKnobPreset());
    knob->setRange(1.0, 1024.0, 1.0);
    knob->setDoubleClickReturnValue(true, 1.0);
    knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    knob->setTooltip("Smoothing - Transfer function smoothing window size.\n"
                     "Higher values produce smoother curves.");
    addAndMakeVisible(*knob);

    setSize(90, 100);
}

void SmoothingControlsPanel::setStyle(const PanelStyle& newStyle)
{
    style = newStyle;
    repaint();
}

void SmoothingControlsPanel::paint(juce::Graphics& g)
{
    paintPanelBackground(g, style, getWidth(), getHeight());
}

void SmoothingControlsPanel::resized()
{
    const int innerW = juce::jmax(0, getWidth() - 2 * style.padding);
    const int innerH = juce::jmax(0, getHeight() - 2 * style.padding);
    // At 90 by 100 with padding 12 the inner area is 66 by 76, so the knob is 66 square and sits 5
    // below the padding.
    const int d = juce::jmax(40, juce::jmin(innerW, innerH));
    if (knob != nullptr)
        knob->setBounds(style.padding + (innerW - d) / 2, style.padding + (innerH - d) / 2, d, d);
}

} // namespace ui_panels
