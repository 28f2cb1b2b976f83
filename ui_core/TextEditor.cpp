/*
 * Pushes a style record into the framework's text editor and turns Return, Escape and loss of
 * focus into callbacks. A style change goes through one function that sets fonts, colours, modes
 * and indents together, so the stored style and the base editor's settings move in step. Keys that
 * no callback claims go on to the base class and keep their normal editing behaviour.
 */
#include "ui_core/TextEditor.h"

#include "ui_core/ColourRules.h"
#include "ui_core/FontFactory.h"

namespace ui_core
{
namespace
{
// Shift counts as a modifier here, so Shift+Return does not submit but reaches the framework
// editor.
bool hasNoCommandModifier(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
}
} // namespace

juce::Font TextEditor::Style::defaultStyleFont()
{
    return defaultFont(14.0f);
}

TextEditor::TextEditor(const juce::String& name) : juce::TextEditor(name, 0)
{
    // Needed because setStyle returns early for a style equal to the default, which would
    // otherwise never reach the base editor.
    applyStyle();
}

void TextEditor::setStyle(const Style& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    applyStyle();
}

void TextEditor::applyStyle()
{
    setFont(style.font);
    // setFont covers text added later; this call restyles the text already present. The text
    // colour below needs the same pair.
    applyFontToAllText(style.font);

    const juce::Justification wanted(style.justification);
    if (getJustificationType().getFlags() != wanted.getFlags())
        setJustification(wanted); // re-lays out and repaints

    setColour(textColourId, style.textColour);
    applyColourToAllText(style.textColour);
    setColour(backgroundColourId, withOpacity(style.backgroundColour, style.backgroundAlpha));
    setColour(highlightColourId, withOpacity(style.highlightColour, style.highlightAlpha));
    setColour(outlineColourId, withOpacity(style.outlineColour, style.outlineAlpha));
    setColour(focusedOutlineColourId, withOpacity(style.focusedOutlineColour, style.focusedOutlineAlpha));
    setColour(shadowColourId, withOpacity(style.shadowColour, style.shadowAlpha));

    // The second argument is word wrap, which therefore follows the multi-line flag.
    setMultiLine(style.multiLine, style.multiLine);
    setReadOnly(style.readOnly);

    if (getLeftIndent() != style.leftIndent || getTopIndent() != style.topIndent)
        setIndents(style.leftIndent, style.topIndent); // re-lays out and repaints

    repaint();
}

bool TextEditor::keyPressed(const juce::KeyPress& key)
{
    if (hasNoCommandModifier(key))
    {
        // Without a callback the key falls through to the base editor. With one, returning true
        // marks it as used, so it is not passed on to parent components.
        if (key.getKeyCode() == juce::KeyPress::returnKey && onSubmit)
        {
            onSubmit();
            return true;
        }
        if (key.getKeyCode() == juce::KeyPress::escapeKey && onCancel)
        {
            onCancel();
            return true;
        }
    }
    return juce::TextEditor::keyPressed(key);
}

void TextEditor::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    if (onFocusLost)
        onFocusLost();
}

} // namespace ui_core
