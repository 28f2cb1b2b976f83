#pragma once

#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

// Ready-made styles for the artist-name dialog, filled from the theme.
namespace ui_core::theme
{

const TextButton::Style& dialogButtonStyle();
const TextEditor::Style& dialogEditorStyle();

} // namespace ui_core::theme
