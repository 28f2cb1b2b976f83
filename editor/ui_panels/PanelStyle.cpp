// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui_panels/PanelStyle.h"

#include "ui_core/ColourRules.h"
#include "ui_core/Theme.h"

#include <cmath>

namespace ui_panels
{

// Draws the shared panel background and supplies the knob and label styles for the panels. The
// background is one path used for shadow, fill and border, painted in that order so that the fill
// covers the shadow beneath it and the border stays on top. The presets build a fresh style from
// the theme on each call, so a caller may alter its copy freely.
void paintPanelBackground(juce::Graphics& g, const PanelStyle& style, int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Each radius is held to half its side, so the two top curves cannot cross on a narrow panel:
    // width 10 with radius 8 gives rx = 5.
    const float ry = juce::jmin(h * 0.5f, style.cornerRadius);
    const float rx = juce::jmin(w * 0.5f, style.cornerRadius);

    juce::Path path;
    path.startNewSubPath(0.0f, ry);
    // Control points 0.45 of the radius from the corner come close to a quarter circle, for which
    // the usual cubic value is about 0.448.
    path.cubicTo(0.0f, 0.45f * ry, 0.45f * rx, 0.0f, rx, 0.0f);
    path.lineTo(w - rx, 0.0f);
    path.cubicTo(w - 0.45f * rx, 0.0f, w, 0.45f * ry, w, ry);
    path.lineTo(w, h);
    path.lineTo(0.0f, h);
    path.closeSubPath();

    if (style.shadowAlpha > 0.0f)
        juce::DropShadow(ui_core::withOpacity(juce::Colours::black, style.shadowAlpha), style.shadowRadius,
                         { 0, style.shadowOffsetY })
            .drawForPath(g, path);

    g.setColour(ui_core::withOpacity(style.backgroundColour, style.backgroundAlpha));
    g.fillPath(path);
    g.setColour(ui_core::withOpacity(style.borderColour, style.borderAlpha));
    g.strokePath(path, juce::PathStrokeType(style.borderThickness));
}

std::unique_ptr<ui_core::Rotary3DKnob> makePanelKnob(const ui_core::Rotary3DKnob::Style& style)
{
    auto knob = std::make_unique<ui_core::Rotary3DKnob>();
    knob->setStyle(style);
    return knob;
}

ui_core::Rotary3DKnob::Style panelKnobPreset()
{
    namespace theme = ui_core::theme;
    ui_core::Rotary3DKnob::Style style;
    // The cast picks the 8-bit overload of withAlpha; 51 of 255 is an opacity of 0.2.
    style.trackColour = theme::neutral42().withAlpha(static_cast<juce::uint8>(51));
    style.valueArcColour = theme::accent90();
    style.trackThickness = 3.0f;
    // The angles are 3/4 pi and 9/4 pi, a sweep of 270 degrees; the end runs past a full turn and
    // so stays above the start.
    style.startAngle = 2.3561945f;
    style.endAngle = 7.0685835f;
    style.pointerWidth = 2.0f;
    style.showFocusRing = false;
    style.bodyColour = theme::neutral32();
    style.pointerColour = theme::accent90();
    return style;
}

ui_core::TextLabel::Style panelLabelPreset()
{
    namespace theme = ui_core::theme;
    const auto resolved = theme::resolveTextStyle(theme::panelLabelStyle);
    ui_core::TextLabel::Style style;
    style.font = resolved.font;
    style.justification = juce::Justification::centred;
    style.uppercase = resolved.uppercase;
    style.textColour = theme::neutral70();
    style.disabledTextColour = theme::neutral32();
    style.backgroundColour = juce::Colours::transparentBlack;
    style.paddingX = 0;
    style.paddingY = 0;
    style.showFocusOutline = false;
    style.focusOutlineColour = juce::Colours::transparentBlack;
    style.focusOutlineThickness = 1.0f;
    style.minHeight = static_cast<int>(std::lround(resolved.lineHeight));
    return style;
}

} // namespace ui_panels
