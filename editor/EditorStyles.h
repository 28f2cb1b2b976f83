// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ui_panels/HorizontalStrip.h"
#include "editor/ui_panels/PanelStyle.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/ParameterDisplay.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_core/WaveformVisualizer.h"

// The style records the plug-in window gives its widgets, filled from the theme.
namespace editor_styles
{

ui_panels::HorizontalStrip::Style topBarStyle();
// Padding, spacing and label gap are set per panel by the editor.
ui_panels::PanelStyle panelStyleForEditor();
ui_core::WaveformVisualizer::Style visualizerStyle();
ui_core::IconButton::Style iconButtonStyle();
ui_core::IconButton::Style saveButtonStyle();
ui_core::MultiLayerLogoButton::Style logoButtonStyle();
ui_core::ParameterDisplay::Style displayStyle();
ui_core::NumberBox::Style numberBoxStyle();
ui_core::InlineComboBox::Style comboStyle();
ui_core::WarningOverlayPanel::Style warningOverlayStyle();

} // namespace editor_styles
