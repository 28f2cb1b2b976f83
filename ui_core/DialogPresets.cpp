/*
 * Builds one button style and one text-field style out of the theme's text styles, colours,
 * opacity steps and button tokens. Each public accessor fills its style on the first call and
 * hands out a reference to that same object from then on. The theme is therefore read once per
 * style, and a later change to its values does not reach a style already built.
 */
#include "ui_core/DialogPresets.h"

#include "ui_core/Theme.h"

namespace ui_core::theme
{
namespace
{
TextButton::Style makeDialogButtonStyle()
{
    const auto label = resolveTextStyle(buttonLabelStyle);
    const auto& opacities = opacitySteps();
    const auto& tokens = buttonTokens().neutral;

    TextButton::Style style;
    style.font = label.font;
    style.justification = juce::Justification::centred;
    style.uppercase = label.uppercase;
    style.labelColour = neutral70();
    style.labelHoverColour = neutral70();
    style.labelPressedColour = accentLight98();
    style.labelDisabledColour = neutral32();
    style.labelToggledColour = accent90();
    style.fillColour = neutral08();
    style.fillHoverColour = neutral08();
    style.fillPressedColour = neutral08();
    style.fillToggledColour = neutral08();
    style.borderColour = neutral26();
    style.borderHoverColour = neutral26();
    style.borderPressedColour = neutral32();
    style.borderToggledColour = accent88();
    // The six fill alphas take consecutive opacity steps, 6 to 11, so opacitySteps() must hold at
    // least twelve entries. The fill colours are all neutral08, which leaves alpha as the only
    // difference in fill between the states.
    style.fillAlpha = opacities[6];
    style.fillHoverAlpha = opacities[7];
    style.fillPressedAlpha = opacities[8];
    style.fillToggledAlpha = opacities[9];
    style.fillToggledHoverAlpha = opacities[10];
    style.fillToggledPressedAlpha = opacities[11];
    style.cornerRadius = tokens.cornerRadius;
    style.paddingX = tokens.paddingX;
    style.paddingY = tokens.paddingY;
    return style;
}

TextEditor::Style makeDialogEditorStyle()
{
    TextEditor::Style style;
    style.font = resolveTextStyle(inputStyle).font;
    style.justification = juce::Justification::centredLeft;
    style.textColour = neutral86();
    style.highlightColour = accent100();
    style.highlightAlpha = 0.3f;
    style.backgroundColour = neutral08();
    // Same step and colour as the resting fill of the dialog button, so both share a background.
    style.backgroundAlpha = opacitySteps()[6];
    style.outlineColour = neutral26();
    style.outlineAlpha = 0.7f;
    style.focusedOutlineColour = accent88();
    style.focusedOutlineAlpha = 0.9f;
    style.shadowColour = neutral08();
    style.shadowAlpha = 0.5f;
    style.leftIndent = 8;
    style.topIndent = 4;
    style.multiLine = false;
    style.readOnly = false;
    return style;
}
} // namespace

const TextButton::Style& dialogButtonStyle()
{
    static const TextButton::Style style = makeDialogButtonStyle();
    return style;
}

const TextEditor::Style& dialogEditorStyle()
{
    static const TextEditor::Style style = makeDialogEditorStyle();
    return style;
}

} // namespace ui_core::theme
