/*
 * Drives a number box with synthetic mouse events and through its inline text editor, then
 * compares the resulting value, editing state and painted pixels. A press fixes the anchor, drags
 * change the value from there, and a release without movement opens the editor instead. Typed text
 * takes effect through the editor's return callback and is dropped through its escape callback.
 * Drag amounts in the tests follow a quarter unit per pixel, or a tenth of that with Shift held.
 */
#include "PixelProbe.h"

#include "ui_core/FontFactory.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Theme.h"

#include <gtest/gtest.h>

using namespace ui_core_test;

namespace
{
const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);

// Wraps the box with a press, drag and release sequence at a fixed x of 40. The y arguments are
// positions inside the box, not distances, and press must come first because the later calls
// report its y as the mouse-down point.
struct Box
{
    Box(double value = 100.0) { box.setValue(value, juce::dontSendNotification); }

    void press(float y, juce::ModifierKeys mods = {})
    {
        downY = y;
        box.mouseDown(mouseAt(box, { 40.0f, y }, { 40.0f, y }, mods));
    }
    void drag(float y, juce::ModifierKeys mods = {})
    {
        box.mouseDrag(mouseAt(box, { 40.0f, y }, { 40.0f, downY }, mods, true));
    }
    // The last argument tells the box whether the mouse moved since the press, which is what
    // separates a click from a tiny movement that never became a drag.
    void release(float y) { box.mouseUp(mouseAt(box, { 40.0f, y }, { 40.0f, downY }, {}, y != downY)); }

    // Finds the editor among the direct children and returns nullptr while none is open. Look it
    // up again after opening or closing rather than keeping the pointer.
    juce::TextEditor* inlineEditor() const
    {
        for (auto* child : box.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
                return editor;
        return nullptr;
    }

    ui_core::NumberBox box { "X Lag" };
    float downY = 0.0f;
};

TEST(NumberBox, TwoPixelsIsNotADragThreeIsOneStep)
{
    Box b;
    b.press(20.0f);
    b.drag(18.0f);
    EXPECT_FALSE(b.box.isDragging());
    EXPECT_EQ(b.box.getValue(), 100.0);
    b.drag(17.0f);
    EXPECT_TRUE(b.box.isDragging());
    EXPECT_EQ(b.box.getValue(), 101.0) << "3/4 of a unit snaps to one step";
    // 28 is 8 pixels below the press at 20, which is minus 2 units: 100 becomes 98.
    b.drag(28.0f);
    EXPECT_EQ(b.box.getValue(), 98.0) << "downwards decreases";
    b.release(28.0f);
    EXPECT_FALSE(b.box.isEditing());
}

TEST(NumberBox, ShiftDragIsTenTimesFinerAndReanchors)
{
    Box fine;
    fine.press(20.0f, shift);
    // 40 pixels upwards would be 10 units normally; with Shift they are 1, so 100 becomes 101.
    fine.drag(-20.0f, shift);
    EXPECT_EQ(fine.box.getValue(), 101.0);

    Box switching;
    switching.press(20.0f);
    switching.drag(8.0f);
    EXPECT_EQ(switching.box.getValue(), 103.0);
    // The mouse stays at y 8 while the modifier changes. Without a new anchor here, the 12 pixels
    // already travelled would be counted again at the fine rate and the value would fall back from
    // 103.
    switching.drag(8.0f, shift);
    EXPECT_EQ(switching.box.getValue(), 103.0) << "pressing Shift does not jump";
    // From the new anchor, 40 pixels at the fine rate add 1, giving 104. After Shift is released
    // at the same spot, 4 pixels at the normal rate add 1 more.
    switching.drag(-32.0f, shift);
    EXPECT_EQ(switching.box.getValue(), 104.0);
    switching.drag(-32.0f);
    EXPECT_EQ(switching.box.getValue(), 104.0) << "releasing Shift does not jump";
    switching.drag(-36.0f);
    EXPECT_EQ(switching.box.getValue(), 105.0);
}

TEST(NumberBox, DragIsClampedToTheRange)
{
    Box b(1020.0);
    b.press(20.0f);
    // 120 pixels are 30 units, so 1020 would reach 1050 without the upper limit of 1024.
    b.drag(-100.0f);
    EXPECT_EQ(b.box.getValue(), 1024.0);
}

TEST(NumberBox, ClickWithoutMovementOpensTheEditorWithTheValue)
{
    Box b;
    b.press(20.0f);
    b.release(20.0f);
    ASSERT_TRUE(b.box.isEditing());
    ASSERT_NE(b.inlineEditor(), nullptr);
    EXPECT_EQ(b.inlineEditor()->getText(), "100");
    EXPECT_EQ(b.inlineEditor()->getBounds(), b.box.getValueArea().toNearestInt());

    Box moved;
    moved.press(20.0f);
    // One pixel is too little for a drag, yet it still rules out a click, so the release must not
    // open the editor.
    moved.drag(19.0f);
    moved.release(19.0f);
    EXPECT_FALSE(moved.box.isEditing());
}

TEST(NumberBox, CommitParsesSnapsAndClamps)
{
    struct Case
    {
        const char* typed;
        double interval;
        double expected;
    };
    // A lone point counts as 0, 12.6 snaps to 13 with whole steps, and 12.344 snaps to 12.34 with
    // steps of 0.01.
    const Case cases[] = {
        { "2000", 1.0, 1024.0 }, { ".", 1.0, 0.0 }, { "12.6", 1.0, 13.0 }, { "12.344", 0.01, 12.34 }, { "7", 1.0, 7.0 },
    };
    for (const auto& c : cases)
    {
        Box b;
        b.box.setRange(0.0, 1024.0, c.interval);
        b.box.setValue(100.0, juce::dontSendNotification);
        b.box.startTextEditing();
        auto* editor = b.inlineEditor();
        ASSERT_NE(editor, nullptr);
        // The insertion has to replace the 100 already shown, which works when that text is
        // selected: typing 7 must give 7, not 1007.
        editor->insertTextAtCaret(c.typed);
        ASSERT_TRUE(editor->onReturnKey);
        // Committing removes the editor from the box, so the local pointer is not used after this
        // call.
        editor->onReturnKey();
        EXPECT_NEAR(b.box.getValue(), c.expected, 1e-9) << c.typed;
        EXPECT_FALSE(b.box.isEditing());
        EXPECT_EQ(b.inlineEditor(), nullptr);
    }
}

TEST(NumberBox, EditorAcceptsOnlyDigitsAndPoint)
{
    Box b;
    b.box.startTextEditing();
    // Dropping the minus sign and the letters leaves 12.59999, and the limit of five characters
    // cuts that to 12.59.
    b.inlineEditor()->insertTextAtCaret("-1a2.5e9999");
    EXPECT_EQ(b.inlineEditor()->getText(), "12.59") << "five characters at most with a whole-number interval";
}

TEST(NumberBox, EscapeLeavesTheValueAndClosesTheEditor)
{
    Box b;
    b.box.startTextEditing();
    b.inlineEditor()->insertTextAtCaret("5");
    b.inlineEditor()->onEscapeKey();
    EXPECT_EQ(b.box.getValue(), 100.0);
    EXPECT_FALSE(b.box.isEditing());
    EXPECT_EQ(b.inlineEditor(), nullptr);
}

TEST(NumberBox, ValueIsShownAsIntegerOrWithTwoDecimals)
{
    struct Case
    {
        double interval;
        double value;
        const char* shown;
    };
    const Case cases[] = { { 1.0, 512.0, "512" }, { 0.01, 512.0, "512.00" }, { 0.25, 3.75, "3.75" } };
    for (const auto& c : cases)
    {
        ui_core::NumberBox box("Lag");
        box.setRange(0.0, 1024.0, c.interval);
        box.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(box.formatValue(), c.shown);
    }
}

// The suffix is drawn after the value: a wider value line with a suffix than without.
TEST(NumberBox, SuffixIsDrawnAfterTheValue)
{
    // Returns the rightmost column with ink of alpha above 64. Left justification keeps the start
    // of the text fixed, so the difference between two results is the width that the suffix adds.
    auto inkWidth = [](const juce::String& suffix)
    {
        ui_core::NumberBox box("");
        auto style = box.getStyle();
        style.valueFont = ui_core::theme::monoMediumFont(12.0f);
        style.suffix = suffix;
        style.justification = juce::Justification::centredLeft;
        box.setStyle(style);
        box.setRange(0.0, 1024.0, 0.01);
        box.setValue(512.0, juce::dontSendNotification);
        box.setSize(200, 40);
        const auto image = render(box);
        int right = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            if (countOpaque(image, { x, 0, 1, 40 }, 64) > 0)
                right = x;
        return right;
    };
    const int plain = inkWidth("");
    const int withSuffix = inkWidth(" smp");
    // The tolerance of 2 pixels allows for glyph edges that do not fill their full advance width.
    EXPECT_NEAR(withSuffix - plain, ui_core::stringWidth(ui_core::theme::monoMediumFont(12.0f), " smp"), 2.0);
}

TEST(NumberBox, DisabledDrawsTextAtFortyPercentAndIgnoresTheMouse)
{
    ui_core::NumberBox box("X Lag");
    auto style = box.getStyle();
    style.labelFont = ui_core::theme::interMediumFont(14.0f);
    style.valueFont = ui_core::theme::interMediumFont(14.0f);
    style.labelColour = juce::Colour(0xFFFFFFFF);
    box.setStyle(style);
    box.setSize(120, 48);
    const auto labelArea = box.getLabelArea().toNearestInt();
    const auto valueArea = box.getValueArea().toNearestInt();

    auto image = render(box);
    EXPECT_EQ(maxAlpha(image, labelArea), 255);
    EXPECT_EQ(maxAlpha(image, valueArea), 255);

    box.setEnabled(false);
    image = render(box);
    // 102 is 40 percent of the 255 measured while enabled.
    EXPECT_EQ(maxAlpha(image, labelArea), 102);
    EXPECT_EQ(maxAlpha(image, valueArea), 102);

    // A press and release at one point would open the editor on an enabled box.
    box.mouseDown(mouseAt(box, { 40.0f, 20.0f }));
    box.mouseUp(mouseAt(box, { 40.0f, 20.0f }));
    EXPECT_FALSE(box.isEditing());
}
} // namespace
