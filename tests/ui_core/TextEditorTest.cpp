/*
 * Drives the text editor by calling its key and focus handlers directly, without a window or real
 * keyboard focus, and counts the callbacks that follow. Styling is checked through the framework's
 * own getters, so a style value counts only once it has reached the base editor.
 */
#include "ui_core/TextEditor.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextEditor, ReturnAndEscapeWithoutModifiersReachTheCallbacks)
{
    ui_core::TextEditor editor("artistNameEditor");
    int submits = 0, cancels = 0;
    editor.onSubmit = [&] { ++submits; };
    editor.onCancel = [&] { ++cancels; };

    EXPECT_TRUE(editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    // With a modifier held, neither key may submit or cancel, so both counters must stay at 1.
    editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(cancels, 1);
}

TEST(TextEditor, FocusLossCallsTheCallbackAtOnce)
{
    ui_core::TextEditor editor("field");
    int lost = 0;
    editor.onFocusLost = [&] { ++lost; };
    // No messages are pumped before the check, so a callback posted for later would leave the
    // count at 0.
    editor.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(lost, 1);
}

TEST(TextEditor, StyleIsAppliedToTheFrameworkColoursAndIndents)
{
    ui_core::TextEditor editor("field");
    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId).getARGB(), 0xCC555555u);
    EXPECT_EQ(editor.getLeftIndent(), 8);

    // This is a copy, so the edits below reach the editor only through setStyle.
    auto style = editor.getStyle();
    style.backgroundColour = juce::Colour(0xFF102030);
    style.backgroundAlpha = 0.4f;
    style.highlightAlpha = 0.0f;
    style.leftIndent = 12;
    style.topIndent = 2;
    style.readOnly = true;
    style.multiLine = true;
    editor.setStyle(style);
    // The separate alpha replaces the colour's own FF: 0.4 x 255 = 102, which is 0x66.
    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId).getARGB(), 0x66102030u);
    EXPECT_EQ(editor.findColour(juce::TextEditor::highlightColourId).getAlpha(), 0);
    EXPECT_EQ(editor.getLeftIndent(), 12);
    EXPECT_EQ(editor.getTopIndent(), 2);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_TRUE(editor.isMultiLine());
}
} // namespace
