// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui_panels/ScaleControlsPanel.h"

namespace ui_panels
{
namespace
{
// Builds two knobs with labels above them and centres the pair inside the panel's padding. Both
// knobs come from one factory, so they share the range of -36 to 36 in steps of 0.1 and return to
// 0 on a double click. The constructor creates the children first and sets the size last, because
// that size change runs resized(), which places them.
std::unique_ptr<ui_core::Rotary3DKnob> makeScaleKnob(const juce::String& tooltip)
{
    auto knob = makePanelKnob(panelKnobPreset());
    knob->setRange(-36.0, 36.0, 0.1);
    knob->setDoubleClickReturnValue(true, 0.0);
    knob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    knob->setTooltip(tooltip);
    return knob;
}

std::unique_ptr<ui_core::TextLabel> makeLabel(const juce::String& text)
{
    auto label = std::make_unique<ui_core::TextLabel>(text);
    label->setStyle(panelLabelPreset());
    return label;
}
} // namespace

ScaleControlsPanel::ScaleControlsPanel()
{
    scaleXKnob = makeScaleKnob("Scale X - Visualization gain for sidechain input.\n"
                               "Higher values make smaller signals more visible.");
    scaleYKnob = makeScaleKnob("Scale Y - Visualization gain for main input.\n"
                               "Higher values make smaller signals more visible.");
    addAndMakeVisible(*scaleXKnob);
    addAndMakeVisible(*scaleYKnob);

    scaleXLabel = makeLabel("Scale X");
    scaleYLabel = makeLabel("Scale Y");
    addAndMakeVisible(*scaleXLabel);
    addAndMakeVisible(*scaleYLabel);

    setSize(180, 100);
}

void ScaleControlsPanel::setStyle(const PanelStyle& newStyle)
{
    style = newStyle;
    repaint();
}

void ScaleControlsPanel::paint(juce::Graphics& g)
{
    paintPanelBackground(g, style, getWidth(), getHeight());
}

void ScaleControlsPanel::resized()
{
    const int padding = style.padding;
    const int spacing = style.spacing;
    const int innerW = juce::jmax(0, getWidth() - 2 * padding);
    const int innerH = juce::jmax(0, getHeight() - 2 * padding);
    const int labelH = scaleXLabel != nullptr ? scaleXLabel->getPreferredHeight() : 0;

    // The knob takes the smaller of the height left under the label and half the width left beside
    // the gap, but at least 40. At 180 by 100 with the default style and a label height of 14,
    // that is min(58, 70) = 58.
    const int knob = juce::jmax(40, juce::jmin(innerH - style.labelGap - labelH, (innerW - spacing) / 2));
    const int top = (innerH - knob - style.labelGap - labelH) / 2 + padding;

    // Each label is spacing / 2 wider than its knob and starts spacing / 4 further left, which
    // centres it over the knob: in that example 20 to 86 above 24 to 82.
    const int lx = (innerW - 2 * knob - spacing) / 2 - spacing / 4 + padding;
    if (scaleXLabel != nullptr)
        scaleXLabel->setBounds(lx, top, knob + spacing / 2, labelH);
    if (scaleYLabel != nullptr)
        scaleYLabel->setBounds(lx + knob + spacing, top, knob + spacing / 2, labelH);

    const int kx = padding + (innerW - 2 * knob - spacing) / 2;
    const int ky = top + style.labelGap + labelH;
    if (scaleXKnob != nullptr)
        scaleXKnob->setBounds(kx, ky, knob, knob);
    if (scaleYKnob != nullptr)
        scaleYKnob->setBounds(kx + knob + spacing, ky, knob, knob);
}

} // namespace ui_panels
