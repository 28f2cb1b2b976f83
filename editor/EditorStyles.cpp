// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorStyles.h"

#include "ui_core/Theme.h"

namespace editor_styles
{
namespace theme = ui_core::theme;

namespace
{
// Works on its own copy, so one resolved font can be passed in repeatedly to get several sizes.
juce::Font withHeight(juce::Font font, float height)
{
    font.setHeight(height);
    return font;
}
} // namespace

// Like the other style functions here, this builds a new object on each call, asking the theme for
// its colours each time. The caller owns the result and can adjust it without affecting anyone
// else; a style already handed out doesn't follow later changes. Fields not assigned keep the
// defaults of their struct.
ui_panels::HorizontalStrip::Style topBarStyle()
{
    ui_panels::HorizontalStrip::Style style;
    style.backgroundColour = theme::neutral20();
    style.backgroundAlpha = 1.0f;
    style.borderColour = theme::neutral32();
    style.borderAlpha = 0.3f;
    style.borderThickness = 1.0f;
    style.cornerRadius = 6.0f;
    style.shadowAlpha = 0.06f;
    style.shadowOffsetY = 1;
    style.shadowRadius = 3;
    style.spacing = 4;
    style.paddingX = 6;
    style.paddingY = 4;
    return style;
}

ui_panels::PanelStyle panelStyleForEditor()
{
    ui_panels::PanelStyle style;
    style.backgroundColour = theme::neutral20();
    style.backgroundAlpha = 0.98f;
    // The border has the same colour as the background, so it adds no contrasting line of its own;
    // the shadow has to set the panel apart.
    style.borderColour = theme::neutral20();
    style.borderAlpha = 0.6f;
    style.borderThickness = 1.0f;
    style.cornerRadius = 8.0f;
    style.shadowAlpha = 0.3f;
    // JUCE's y axis points down, so a negative offset moves the shadow up, opposite to the top
    // bar's.
    style.shadowOffsetY = -2;
    style.shadowRadius = 8;
    return style;
}

ui_core::WaveformVisualizer::Style visualizerStyle()
{
    ui_core::WaveformVisualizer::Style style;
    style.backgroundColour = theme::neutral08();
    style.curveColour = theme::accent90();
    style.curveThickness = 2.0f;
    // The glow is switched off while its thickness and alpha stay filled in, so turning it on
    // needs only this flag.
    style.glowEnabled = false;
    style.glowThicknessFactor = 2.0f;
    style.glowAlpha = 0.3f;
    style.gridColour = theme::neutral32();
    style.gridThickness = 1.0f;
    style.showGrid = false;
    style.gridDivisions = 8;
    // The assignments chain from right to left, giving all four sides 8.
    style.paddingLeft = style.paddingRight = style.paddingTop = style.paddingBottom = 8.0f;
    style.showFineGrid = true;
    style.fineGridColour = theme::neutral32();
    // Fine grid, centre lines and edge lines share one colour, and only this lower alpha makes the
    // fine grid recede behind the other two.
    style.fineGridAlpha = 0.6f;
    style.centreLineColour = theme::neutral32();
    style.centreLineAlpha = 1.0f;
    style.edgeLineColour = theme::neutral32();
    style.edgeLineAlpha = 1.0f;
    style.cornerRadius = 0.0f;
    return style;
}

ui_core::IconButton::Style iconButtonStyle()
{
    ui_core::IconButton::Style style;
    style.iconColour = theme::accent99();
    style.iconHoverColour = theme::accent90();
    style.iconPressedColour = theme::neutral14();
    style.iconDisabledColour = theme::neutral32();
    style.fillColour = juce::Colours::transparentBlack;
    style.fillHoverColour = theme::accent99();
    style.fillPressedColour = theme::accent88();
    style.focusOutlineColour = theme::accent88();
    // The toggled icon has the same colour as the resting one, so among these colours only the
    // outline below marks the toggled state.
    style.iconToggledColour = theme::accent99();
    style.toggledOutlineColour = theme::accent88();
    style.hoverFillAlpha = 0.2f;
    style.pressedFillAlpha = 0.3f;
    style.cornerRadius = 8.0f;
    style.padding = 8;
    // An icon of 27 with a padding of 8 on both sides comes to 43 pixels, which matters when
    // choosing the button's bounds.
    style.iconSize = 27;
    style.showFocusOutline = false;
    return style;
}

// Same geometry as iconButtonStyle, but the icon rests in a neutral tone and takes the accent
// colour when hovered or toggled.
ui_core::IconButton::Style saveButtonStyle()
{
    ui_core::IconButton::Style style;
    style.iconColour = theme::neutral70();
    style.iconHoverColour = theme::accent90();
    style.iconPressedColour = theme::neutral14();
    style.iconDisabledColour = theme::neutral32();
    style.fillColour = juce::Colours::transparentBlack;
    style.fillHoverColour = theme::neutral32();
    style.fillPressedColour = theme::neutral32();
    style.focusOutlineColour = theme::accent88();
    style.iconToggledColour = theme::accent90();
    style.toggledOutlineColour = theme::accent88();
    style.hoverFillAlpha = 0.6f;
    // Hover and pressed fills match in both colour and alpha, so a press shows only in the icon,
    // which goes from accent90 to neutral14.
    style.pressedFillAlpha = 0.6f;
    style.cornerRadius = 8.0f;
    style.padding = 8;
    style.iconSize = 27;
    style.showFocusOutline = false;
    return style;
}

ui_core::MultiLayerLogoButton::Style logoButtonStyle()
{
    ui_core::MultiLayerLogoButton::Style style;
    // This list and the hover list below pair up by position, so a layer added or moved in one
    // must be changed in the other as well. The third and fifth layers are neutral08 in both and
    // stay put on hover, while the other four change.
    style.layerColours = { theme::neutral70(), theme::neutral70(), theme::neutral08(),
                           theme::neutral70(), theme::neutral08(), theme::neutral70() };
    style.layerHoverColours = { theme::neutral86(), theme::accentLight99(), theme::neutral08(),
                                theme::neutral86(), theme::neutral08(),     theme::accent90() };
    style.logoSize = 56;
    style.padding = 2;
    style.cornerRadius = 6.0f;
    style.hoverFillColour = juce::Colours::transparentBlack;
    // Colour and alpha both leave the hover fill invisible, so hovering shows through the layer
    // colours alone.
    style.hoverFillAlpha = 0.0f;
    return style;
}

// Fonts, text colours, hover and pressed fills, corner radius and padding repeat those of
// numberBoxStyle, where dragging takes the place of pressing. Change the two together to keep the
// controls looking alike.
ui_core::ParameterDisplay::Style displayStyle()
{
    ui_core::ParameterDisplay::Style style;
    style.valueFont = theme::monoMediumFont(14.0f);
    style.captionFont = theme::interMediumFont(14.0f);
    style.captionColour = theme::neutral70();
    style.valueColour = theme::accent90();
    style.fillColour = juce::Colours::transparentBlack;
    style.fillAlpha = 0.0f;
    style.hoverFillColour = theme::neutral26();
    style.hoverFillAlpha = 0.3f;
    style.pressedFillColour = theme::neutral26();
    style.pressedFillAlpha = 0.5f;
    style.outlineColour = theme::neutral20();
    style.outlineAlpha = 0.6f;
    style.outlineThickness = 1.0f;
    style.cornerRadius = 4.0f;
    style.paddingX = 2;
    style.paddingY = 2;
    return style;
}

ui_core::NumberBox::Style numberBoxStyle()
{
    ui_core::NumberBox::Style style;
    style.valueFont = theme::monoMediumFont(14.0f);
    style.labelFont = theme::interMediumFont(14.0f);
    style.justification = juce::Justification::centred;
    style.labelColour = theme::neutral70();
    style.valueColour = theme::accent90();
    style.editingTextColour = theme::accentLight98();
    style.lineGap = 2;
    style.fillColour = juce::Colours::transparentBlack;
    style.fillAlpha = 0.0f;
    style.hoverFillColour = theme::neutral26();
    style.hoverFillAlpha = 0.3f;
    style.dragFillColour = theme::neutral26();
    style.dragFillAlpha = 0.5f;
    style.editingFillColour = theme::neutral20();
    style.editingFillAlpha = 0.8f;
    // The border steps up with the state: invisible at rest, a neutral line at 0.6 on hover, the
    // accent colour at 0.8 while editing.
    style.borderColour = juce::Colours::transparentBlack;
    style.borderAlpha = 0.0f;
    style.hoverBorderColour = theme::neutral20();
    style.hoverBorderAlpha = 0.6f;
    style.editingBorderColour = theme::accent90();
    style.editingBorderAlpha = 0.8f;
    style.borderThickness = 1.0f;
    style.cornerRadius = 4.0f;
    style.paddingX = 2;
    style.paddingY = 2;
    style.dragPixelsPerStep = 4.0f;
    style.suffix = "";
    return style;
}

ui_core::InlineComboBox::Style comboStyle()
{
    ui_core::InlineComboBox::Style style;
    style.valueFont = theme::monoMediumFont(14.0f);
    style.captionFont = theme::interMediumFont(14.0f);
    style.justification = juce::Justification::centred;
    style.captionColour = theme::neutral70();
    style.valueColour = theme::accent90();
    style.lineGap = 2;
    style.hoverFillColour = theme::neutral26();
    style.hoverFillAlpha = 0.6f;
    style.hoverBorderColour = theme::neutral26();
    style.hoverBorderAlpha = 0.8f;
    style.borderThickness = 1.0f;
    style.cornerRadius = 4.0f;
    style.paddingX = 6;
    style.paddingY = 2;
    // Copies the font as it is now, so this must stay below the assignment of valueFont; above it,
    // the popup would get the default font.
    style.popup.font = style.valueFont;
    style.popup.backgroundColour = theme::neutral14();
    style.popup.textColour = theme::neutral70();
    style.popup.highlightedTextColour = theme::accent90();
    // The cast selects the overload that takes alpha from 0 to 255, where 153 is 0.6; the float
    // overload expects 0 to 1.
    style.popup.highlightedBackgroundColour = theme::neutral08().withAlpha(static_cast<juce::uint8>(153));
    return style;
}

// Colours, corner radius, padding, title gap and the two text heights match the values
// ArtistNameDialog.cpp keeps for itself. Nothing ties them together, so a change here has to be
// repeated there for the two to stay alike.
ui_core::WarningOverlayPanel::Style warningOverlayStyle()
{
    const auto heading = theme::resolveTextStyle(theme::headingStyle);
    const auto caption = theme::resolveTextStyle(theme::captionStyle);

    ui_core::WarningOverlayPanel::Style style;
    style.backgroundColour = theme::neutral14();
    style.borderColour = theme::neutral20();
    style.cornerRadius = 12.0f;
    style.borderThickness = 1.0f;
    style.padding = 24;
    style.titleGap = 8;
    style.titleColour = theme::neutral70();
    style.titleFont = withHeight(heading.font, 19.26f);
    style.messageColour = theme::neutral42();
    style.messageFont = withHeight(caption.font, 14.98f);
    style.diagramBoxColour = theme::neutral70();
    style.diagramLineColour = theme::neutral42();
    // Starts from the same caption font as the message, only smaller: 11.77 against 14.98.
    style.diagramFont = withHeight(caption.font, 11.77f);
    style.diagramHeight = 100;
    style.sectionGap = 12;
    return style;
}

} // namespace editor_styles
