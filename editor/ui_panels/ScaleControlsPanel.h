// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ui_panels/PanelStyle.h"

namespace ui_panels
{

// The pop-up above the Scale display: a labelled knob each for the X and Y display gains.
class ScaleControlsPanel : public juce::Component
{
public:
    ScaleControlsPanel();

    // Copies the record and repaints; no comparison.
    void setStyle(const PanelStyle& newStyle);
    const PanelStyle& getStyle() const noexcept { return style; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<ui_core::Rotary3DKnob> scaleXKnob;
    std::unique_ptr<ui_core::Rotary3DKnob> scaleYKnob;
    std::unique_ptr<ui_core::TextLabel> scaleXLabel;
    std::unique_ptr<ui_core::TextLabel> scaleYLabel;

private:
    PanelStyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScaleControlsPanel)
};

} // namespace ui_panels
