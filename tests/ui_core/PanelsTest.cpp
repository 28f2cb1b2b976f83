/*
 * Tests a panel that shows the tooltip under the mouse and a warning card made of text sections
 * and a signal chain diagram. For the tooltip panel, a small component tree is searched from
 * screen positions handed in directly, so no real mouse is involved. For the card, the tests
 * compare its preferred height section by section, then render it and probe single pixels to see
 * where the diagram landed.
 */
#include "PixelProbe.h"

#include "ui_core/IconButton.h"
#include "ui_core/SignalChainDiagram.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/WarningOverlayPanel.h"

#include <gtest/gtest.h>

using namespace ui_core_test;

namespace
{
// A plain component that is also a tooltip client, so the tests can place one client inside
// another.
struct TooltipGroup : juce::Component, juce::SettableTooltipClient
{
};

// A 300 x 100 window: a group with a tooltip holding a button whose tooltip is empty, and a
// button with its own tooltip.
struct Window
{
    // The root sits at the origin, so the positions the tests pass match its own coordinates. It
    // is made visible explicitly because a new component is hidden and hidden ones are not found
    // by a hit search. The button inside the group is placed relative to the group.
    Window()
    {
        root.setBounds(0, 0, 300, 100);
        root.setVisible(true);
        group.setTooltip("Group help");
        group.setBounds(0, 0, 150, 100);
        silentButton.setBounds(10, 10, 40, 40);
        group.addAndMakeVisible(silentButton);
        saveButton.setTooltip("Save the curve");
        saveButton.setBounds(200, 10, 40, 40);
        root.addAndMakeVisible(group);
        root.addAndMakeVisible(saveButton);
        panel.searchRoot = &root;
    }

    juce::Component root;
    TooltipGroup group;
    ui_core::IconButton silentButton { "silent" };
    ui_core::IconButton saveButton { "saveBtn" };
    // Declared last so that it is destroyed before the tree its searchRoot points to.
    ui_core::TooltipDisplayPanel panel;
};

TEST(TooltipDisplayPanel, ShowsTheNearestTooltipClient)
{
    Window window;
    struct Case
    {
        juce::Point<int> mouse;
        const char* expected;
    };
    // The group covers x 0 to 150 and the save button x 200 to 240, so 260, 80 hits the bare root.
    // The repeated first position checks that a tooltip comes back after the text has been
    // cleared.
    const Case cases[] = {
        { { 210, 20 }, "Save the curve" },
        { { 20, 20 }, "" }, // the button is the nearest client, even with an empty tooltip
        { { 100, 80 }, "Group help" },
        { { 260, 80 }, "" },
        { { 210, 20 }, "Save the curve" },
        { { 900, 900 }, "" }, // outside the window
    };
    for (const auto& c : cases)
    {
        window.panel.updateForScreenPosition(c.mouse);
        EXPECT_EQ(window.panel.getText(), c.expected) << c.mouse.toString();
    }
}

TEST(TooltipDisplayPanel, ShowsTheIdleTextWhereNoTooltipIs)
{
    Window window;
    struct Step
    {
        const char* idleText; // set before the mouse moves; nullptr keeps it
        juce::Point<int> mouse;
        const char* expected;
    };
    // The steps share one panel and depend on their order: an idle text set in one step stays in
    // force for the following ones until it is replaced.
    const Step steps[] = {
        { "Static curve", { 260, 80 }, "Static curve" },
        { nullptr, { 210, 20 }, "Save the curve" },
        { "Not static", { 210, 20 }, "Save the curve" }, // a tooltip keeps priority
        { nullptr, { 20, 20 }, "Not static" },           // an empty tooltip is no tooltip
        { nullptr, { 900, 900 }, "Not static" },         // outside the window
        { "", { 900, 900 }, "" },
    };
    for (const auto& step : steps)
    {
        if (step.idleText != nullptr)
            window.panel.setIdleText(step.idleText);
        window.panel.updateForScreenPosition(step.mouse);
        EXPECT_EQ(window.panel.getText(), step.expected) << step.mouse.toString();
    }

    // A new idle text shows at once, without waiting for the mouse to move, unless a tooltip shows.
    window.panel.setIdleText("Judged again");
    EXPECT_EQ(window.panel.getText(), "Judged again");
    window.panel.updateForScreenPosition({ 210, 20 });
    window.panel.setIdleText("Judged once more");
    EXPECT_EQ(window.panel.getText(), "Save the curve");
}

TEST(TooltipDisplayPanel, PaintsBackgroundAndText)
{
    Window window;
    window.panel.setSize(300, 24);
    EXPECT_EQ(countOpaque(render(window.panel), { 0, 0, 300, 24 }), 300 * 24);
    auto empty = render(window.panel);
    window.panel.updateForScreenPosition({ 210, 20 });
    auto withText = render(window.panel);
    // The strip from x 16 to 284 is pure background while the text is empty, so any drop in that
    // count afterwards comes from drawn glyphs.
    EXPECT_EQ(countPixels(empty, { 16, 0, 268, 24 }, juce::Colour(0xFF1A1A1A)), 268 * 24);
    EXPECT_LT(countPixels(withText, { 16, 0, 268, 24 }, juce::Colour(0xFF1A1A1A)), 268 * 24);
    EXPECT_EQ(countPixels(withText, { 0, 0, 16, 24 }, juce::Colour(0xFF1A1A1A)), 16 * 24) << "padding stays clear";
}

TEST(WarningOverlayPanel, PreferredHeightAddsTheSections)
{
    ui_core::WarningOverlayPanel card;
    // Two paddings of 24, the diagram's 100 and a gap of 16 make 164. With a diagram height of 0
    // the gap goes too, leaving 48.
    EXPECT_EQ(card.getPreferredHeight(), 2 * 24 + 100 + 16);

    auto style = card.getStyle();
    style.diagramHeight = 0;
    card.setStyle(style);
    EXPECT_EQ(card.getPreferredHeight(), 48);

    card.setHint("Short hint.");
    // With the diagram gone, taking off the 48 of padding leaves the hint's height alone. The
    // range allows for font metrics while still requiring a single line.
    const int oneLineHint = card.getPreferredHeight() - 48;
    EXPECT_GE(oneLineHint, 12);
    EXPECT_LE(oneLineHint, 12 * 2);

    card.setHint(juce::String::repeatedString("Route the device's input to the sidechain of the probe. ", 6));
    const int wrappedHint = card.getPreferredHeight() - 48;
    EXPECT_GT(wrappedHint, 4 * oneLineHint) << "wrapped at 352 px";

    card.setHint({});
    card.setMessage("Short message.");
    // A message takes the same line height as the hint, plus a gap of 16 that stays even when no
    // hint follows.
    EXPECT_EQ(card.getPreferredHeight(), 48 + oneLineHint + 16);

    card.setMessage({});
    card.setTitle("Sidechain Disconnected");
    const int withTitle = card.getPreferredHeight();
    // The title brings its own line and a gap of 8. The two bounds keep that line between 10 and
    // 22 pixels without fixing the font's exact height.
    EXPECT_GT(withTitle, 48 + 8 + 10);
    EXPECT_LT(withTitle, 48 + 8 + 22);
}

// Card 400 wide: column x 24..376, diagram origin x0 = 24 + 176 - 155 = 45, y0 = 24 + 10 = 34.
TEST(WarningOverlayPanel, DiagramSitsAtItsFixedPositions)
{
    ui_core::WarningOverlayPanel card;
    auto style = card.getStyle();
    // A black card with red boxes and green lines lets the red and green channels alone tell which
    // part was drawn at a pixel.
    style.backgroundColour = juce::Colour(0xFF000000);
    style.borderColour = juce::Colour(0xFF000000);
    style.diagramBoxColour = juce::Colour(0xFFFF0000);
    style.diagramLineColour = juce::Colour(0xFF00FF00);
    card.setStyle(style);
    card.setSize(400, card.getPreferredHeight());
    EXPECT_EQ(ui_core::SignalChainDiagram::originFor({ 24, 24, 352, 100 }), juce::Point<int>(45, 34));

    const auto image = render(card);
    struct Probe
    {
        int x, y;
        bool red;
        bool green;
    };
    // Boxes are 90 wide and start 110 apart, so they span x 45 to 135, 155 to 245 and 265 to 355.
    // The arrows are probed midway in the gaps, at 145 and 255, and the route at the centres of
    // the outer boxes, 90 and 310.
    const Probe probes[] = {
        { 45, 54, true, false },   // left edge of the first box
        { 155, 54, true, false },  // left edge of the second box
        { 355, 54, true, false },  // right edge of the third box
        { 145, 54, false, true },  // first arrow
        { 255, 54, false, true },  // second arrow
        { 90, 84, false, true },   // route down from the first box
        { 200, 94, false, true },  // route across
        { 310, 84, false, true },  // route up into the third box
        { 60, 100, false, false }, // below the route
    };
    for (const auto& p : probes)
    {
        const auto pixel = image.getPixelAt(p.x, p.y);
        // The threshold of 120 accepts lines whose edges are blended with the black background.
        EXPECT_EQ(pixel.getRed() > 120, p.red) << p.x << "," << p.y;
        EXPECT_EQ(pixel.getGreen() > 120, p.green) << p.x << "," << p.y;
    }
    EXPECT_GT(countPixels(image, { 170, 98, 60, 14 }, juce::Colour(0xFF00FF00), 100), 5) << "Sidechain label";
}

TEST(WarningOverlayPanel, NarrowCardDrawsTheDiagramBeyondTheColumn)
{
    ui_core::WarningOverlayPanel card;
    auto style = card.getStyle();
    style.diagramBoxColour = juce::Colour(0xFFFF0000);
    card.setStyle(style);
    card.setSize(200, 164);
    // Column x 24..176; x0 = 24 + 76 - 155 = -55, so the first box spans -55..35.
    const auto image = render(card);
    EXPECT_GT(image.getPixelAt(10, 34).getRed(), 120) << "first box's top edge left of the column";
    EXPECT_GT(image.getPixelAt(165, 54).getRed(), 120) << "third box's left edge";
    // The third box starts at -55 + 220 = 165 and would end at 255. It is drawn past the column's
    // edge at 176 and cut off by the card's edge at 200.
    EXPECT_GT(image.getPixelAt(190, 34).getRed(), 120) << "third box's top edge right of the column";
}

TEST(WarningOverlayPanel, ShortCardGivesTheHintWhatRemains)
{
    ui_core::WarningOverlayPanel card;
    auto style = card.getStyle();
    style.messageColour = juce::Colour(0xFFFFFFFF);
    style.backgroundColour = juce::Colour(0xFF000000);
    card.setStyle(style);
    card.setHint("Hint text that would need a line.");
    // This is the preferred height without any hint, so nothing is left for the hint's text.
    card.setSize(400, 2 * 24 + 100 + 16);
    const auto image = render(card);
    // The hint would start at 24 + 100 + 16 = 140, and the 24 rows from there are the bottom
    // padding, which has to stay free of text.
    EXPECT_EQ(countPixels(image, { 24, 140, 352, 24 }, juce::Colour(0xFFFFFFFF), 100), 0);
}
} // namespace
