/*
 * Checks a combo box without opening a real menu: the tests build its popup menu, walk the items
 * and run their actions directly. What the box paints is rendered into an image and judged by
 * pixel colour and alpha in the caption and value areas. The tests share one prepared box setup,
 * in which two items deliberately carry the same id, so selection by id can be told apart from
 * selection by item.
 */
#include "PixelProbe.h"

#include "ui_core/InlineComboBox.h"
#include "ui_core/Theme.h"

#include <gtest/gtest.h>

using namespace ui_core_test;

namespace
{
// Runs the action of the first item with the given id, as if the user had picked it. FAIL returns
// from this helper alone, so the calling test carries on after a missing id.
void choose(ui_core::InlineComboBox& box, int id)
{
    // The menu stays in a local variable because the iterator refers to its items while walking
    // them.
    auto menu = box.createPopupMenu();
    juce::PopupMenu::MenuItemIterator items(menu);
    while (items.next())
        if (items.getItem().itemID == id)
        {
            items.getItem().action();
            return;
        }
    FAIL() << "no menu item " << id;
}

std::unique_ptr<ui_core::InlineComboBox> makeBox()
{
    auto box = std::make_unique<ui_core::InlineComboBox>("Capture Length");
    auto style = box->getStyle();
    style.captionFont = ui_core::theme::interMediumFont(14.0f);
    style.valueFont = ui_core::theme::interMediumFont(14.0f);
    // Opaque white text and a fully opaque hover fill make the alpha read back from the image
    // depend on the box's own dimming.
    style.captionColour = juce::Colour(0xFFFFFFFF);
    style.hoverFillColour = juce::Colour(0xFF00FF00);
    style.hoverFillAlpha = 1.0f;
    box->setStyle(style);
    box->addItem("16k", 1);
    box->addItem("64k", 2);
    box->addItem("other", 2);
    box->setSize(120, 48);
    return box;
}

// Value line of a 120 x 48 box: below the caption row and gap.
const juce::Rectangle<int> valueArea(10, 25, 100, 17);
const juce::Rectangle<int> captionArea(10, 6, 100, 17);

TEST(InlineComboBox, ChoosingTheSelectedItemStillCallsOnChange)
{
    auto box = makeBox();
    box->setSelectedId(2);
    std::vector<int> chosen;
    box->onChange = [&](int id) { chosen.push_back(id); };

    choose(*box, 2);
    choose(*box, 1);
    EXPECT_EQ(chosen, (std::vector<int> { 2, 1 }));
    EXPECT_EQ(box->getSelectedId(), 1);
}

TEST(InlineComboBox, MenuTicksTheSelectedItemsInListOrder)
{
    auto box = makeBox();
    box->setSelectedId(2);
    auto menu = box->createPopupMenu();
    juce::PopupMenu::MenuItemIterator items(menu);
    std::vector<std::pair<juce::String, bool>> seen;
    while (items.next())
        seen.emplace_back(items.getItem().text, items.getItem().isTicked);
    const std::vector<std::pair<juce::String, bool>> expected { { "16k", false }, { "64k", true }, { "other", true } };
    EXPECT_EQ(seen, expected);
}

TEST(InlineComboBox, SetSelectedIdNeverCallsOnChangeAndUnknownIdShowsNothing)
{
    auto box = makeBox();
    int calls = 0;
    box->onChange = [&](int) { ++calls; };
    box->setSelectedId(2);
    EXPECT_EQ(box->getSelectedText(), "64k") << "the first item with the id";
    EXPECT_GT(countOpaque(render(*box), valueArea, 64), 0);

    box->setSelectedId(99);
    EXPECT_EQ(box->getSelectedText(), "");
    EXPECT_EQ(countOpaque(render(*box), valueArea), 0);
    EXPECT_EQ(calls, 0);
}

TEST(InlineComboBox, DisabledBoxDimsTextShowsNoHoverAndOpensNoMenu)
{
    auto box = makeBox();
    box->setSelectedId(1);
    box->mouseEnter(mouseAt(*box, { 5.0f, 5.0f }));
    auto image = render(*box);
    EXPECT_EQ(image.getPixelAt(2, 24).getARGB(), 0xFF00FF00u) << "hover fill while enabled";
    EXPECT_EQ(maxAlpha(image, captionArea), 255);

    // No mouseExit comes first, so the disabled state itself has to hide the hover fill.
    box->setEnabled(false);
    image = render(*box);
    EXPECT_EQ(image.getPixelAt(2, 24).getAlpha(), 0);
    // 102 is 40 percent of 255, the alpha reached by the same text while enabled.
    EXPECT_EQ(maxAlpha(image, captionArea), 102);
    EXPECT_EQ(maxAlpha(image, valueArea), 102);

    box->mouseDown(mouseAt(*box, { 5.0f, 5.0f }));
    // dismissAllActiveMenus returns true when a menu was open, so false proves that the press
    // opened none.
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
}

TEST(InlineComboBox, PopupStyleSetsTheLookAndFeelColoursAndFont)
{
    auto box = makeBox();
    auto style = box->getStyle();
    style.popup.backgroundColour = juce::Colour(0xFF112233);
    style.popup.font = ui_core::theme::monoMediumFont(11.0f);
    box->setStyle(style);
    auto& lookAndFeel = box->getPopupLookAndFeel();
    EXPECT_EQ(lookAndFeel.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xFF112233u);
    EXPECT_EQ(lookAndFeel.getPopupMenuFont(), style.popup.font);
}
} // namespace
