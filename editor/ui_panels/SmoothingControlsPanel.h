// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ui_panels/PanelStyle.h"

namespace ui_panels
{

// The pop-up above the Smoothing display: one knob, centred.
class SmoothingControlsPanel : public juce::Component
{
public:
    SmoothingControlsPanel();

    // Copies the record and repaints; no comparison.
    void setStyle(const PanelStyle& newStyle);
    const PanelStyle& getStyle() const noexcept { return style; }

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<ui_core::Rotary3DKnob> knob;

private:
    PanelStyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SmoothingControlsPanel)
};

} // namespace ui_panels
