// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"

#include "ui_core/FontFactory.h"
#include "ui_core/Theme.h"

using namespace editor_test;
namespace theme = ui_core::theme;

namespace
{
// Every control of the control bar, left to right.
std::vector<juce::Component*> barControls(PluginProcessorEditor& e)
{
    // Two tests loop over this list, one for overlaps and one for clicks, so a control left out
    // here is checked by neither. The pointers refer to parts of the editor and are valid only
    // while it lives.
    return {
        &Access::logo(e), &Access::play(e), &Access::freeze(e),    &Access::save(e), &Access::scaleDisplay(e),
        &Access::xLag(e), &Access::yLag(e), &Access::algorithm(e), &Access::size(e), &Access::smoothingDisplay(e)
    };
}
} // namespace

TEST(EditorWindow, OpensAt700By550AndAcceptsOnlySizesWithinItsLimits)
{
    EditorFixture f;
    EXPECT_EQ(f.editor->getWidth(), 700);
    EXPECT_EQ(f.editor->getHeight(), 550);
    EXPECT_TRUE(f.editor->isResizable());

    // Asserted rather than expected, since the checks below read through the pointer.
    auto* constrainer = f.editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // Only a range, because the minimum depends on text widths measured at run time; the overlap
    // test below pins it exactly through the gap after Save.
    EXPECT_GE(constrainer->getMinimumWidth(), 600);
    EXPECT_LT(constrainer->getMinimumWidth(), 700);
    EXPECT_EQ(constrainer->getMinimumHeight(), 400);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ(constrainer->getMaximumHeight(), 2000);
}

TEST(EditorLayout, PlacesBarHelpStripPlotAndControlsAtEverySize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> bar, logo, play, freeze, save, tip, plot;
        // The common top of the right-hand controls, 5 px below the bar's own top: 495 for a bar
        // at 490.
        int rightRowY;
    };
    EditorFixture f;
    auto& e = *f.editor;
    // Read from the constrainer instead of written as a number, since it follows from the measured
    // widths of the controls.
    const int minW = e.getConstrainer()->getMinimumWidth();
    // The rows stack up from the bottom edge: 60 px of bar, 12 px of help strip, and the plot
    // takes the rest. At height 550 the bar starts at 490, the strip at 478, and the plot is 478
    // high. The left group keeps the same x at each size; the icon buttons are 43 wide and 4
    // apart, so 92 + 43 + 4 = 139.
    const Case cases[] = {
        { 700,
          550,
          { 0, 490, 700, 60 },
          { 8, 490, 60, 60 },
          { 92, 498, 43, 43 },
          { 139, 498, 43, 43 },
          { 186, 498, 43, 43 },
          { 0, 478, 700, 12 },
          { 0, 0, 700, 478 },
          495 },
        { minW,
          400,
          { 0, 340, minW, 60 },
          { 8, 340, 60, 60 },
          { 92, 348, 43, 43 },
          { 139, 348, 43, 43 },
          { 186, 348, 43, 43 },
          { 0, 328, minW, 12 },
          { 0, 0, minW, 328 },
          345 },
        { 1600,
          2000,
          { 0, 1940, 1600, 60 },
          { 8, 1940, 60, 60 },
          { 92, 1948, 43, 43 },
          { 139, 1948, 43, 43 },
          { 186, 1948, 43, 43 },
          { 0, 1928, 1600, 12 },
          { 0, 0, 1600, 1928 },
          1945 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.w) + " x " + juce::String(c.h));
        // JUCE lays the children out within this call, so their bounds can be read right after it.
        e.setSize(c.w, c.h);
        EXPECT_EQ(Access::topPanel(e).getBounds(), c.bar);
        EXPECT_EQ(Access::logo(e).getBounds(), c.logo);
        EXPECT_EQ(Access::play(e).getBounds(), c.play);
        EXPECT_EQ(Access::freeze(e).getBounds(), c.freeze);
        EXPECT_EQ(Access::save(e).getBounds(), c.save);
        EXPECT_EQ(Access::tooltip(e).getBounds(), c.tip);
        EXPECT_EQ(Access::visualizer(e).getBounds(), c.plot);

        // Right group, read right to left: it abuts without gaps and ends 8 px from the edge.
        juce::Component* right[] = {
            &Access::smoothingDisplay(e), &Access::size(e), &Access::algorithm(e), &Access::yLag(e), &Access::xLag(e),
            &Access::scaleDisplay(e)
        };
        // The x at which the next control must end. At width 700 it starts at 692; the smoothing
        // display is 72 wide, so it begins at 620, and the size control must end there.
        int edge = c.w - 8;
        for (auto* component : right)
        {
            SCOPED_TRACE(component->getName());
            EXPECT_EQ(component->getRight(), edge);
            EXPECT_EQ(component->getY(), c.rightRowY);
            EXPECT_EQ(component->getHeight(), 50);
            edge = component->getX();
        }
    }
}

TEST(EditorLayout, NoBarControlOverlapsAnotherAtAnyWidthTheWindowAllows)
{
    EditorFixture f;
    auto& e = *f.editor;
    const auto* limits = e.getConstrainer();
    const auto controls = barControls(e);
    // Goes through each width pixel by pixel, because rounding in a layout could make two controls
    // collide at a single width. The height stays at its minimum, as only the horizontal placement
    // varies here.
    for (int w = limits->getMinimumWidth(); w <= limits->getMaximumWidth(); ++w)
    {
        e.setSize(w, limits->getMinimumHeight());
        // Compares each pair once. Controls that merely touch pass, since JUCE counts rectangles
        // as intersecting only when they share area; the right-hand group abuts and relies on
        // that.
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                ASSERT_FALSE(controls[i]->getBounds().intersects(controls[j]->getBounds()))
                    << controls[i]->getName() << " and " << controls[j]->getName() << " at width " << w;
    }

    // The narrowest window is the one where the right-hand group starts after Save with the
    // same gap that separates the icon buttons: no wider than it needs to be.
    e.setSize(limits->getMinimumWidth(), limits->getMinimumHeight());
    // With Play ending at 135 and Freeze starting at 139 the gap is 4. Save ends at 229, so the
    // scale display must start at 233 in the narrowest window.
    const int buttonGap = Access::freeze(e).getX() - Access::play(e).getRight();
    EXPECT_EQ(Access::scaleDisplay(e).getX() - Access::save(e).getRight(), buttonGap);
}

TEST(EditorLayout, EveryBarControlTakesTheClickAtItsCentreInTheSmallestWindow)
{
    EditorFixture f;
    auto& e = *f.editor;
    // A connected sidechain makes the tick hide the warning card, so it plays no part in the hits
    // below.
    f.processor.sidechainConnected = true;
    f.tick();
    const auto* limits = e.getConstrainer();
    e.setSize(limits->getMinimumWidth(), limits->getMinimumHeight());

    // Live comes first because it is the state the window opens in; the second pass then freezes
    // it.
    for (const bool frozen : { false, true })
    {
        SCOPED_TRACE(frozen ? "frozen" : "live");
        // The cast gives both branches of the conditional a common type, a reference to
        // juce::Button.
        f.click(frozen ? static_cast<juce::Button&>(Access::freeze(e)) : Access::play(e));
        ASSERT_EQ(Access::isFrozen(e), frozen);
        for (auto* control : barControls(e))
        {
            // The controls' bounds are in the editor's coordinates, as the layout test shows, so
            // they need no conversion. The hit is the deepest component at that point, which may
            // be a child of the control; that counts as the control taking the click.
            auto* hit = e.getComponentAt(control->getBounds().getCentre());
            EXPECT_TRUE(hit == control || control->isParentOf(hit))
                << control->getName() << " is covered by " << (hit != nullptr ? hit->getName() : "nothing");
        }
    }
}

TEST(EditorLayout, ControlWidthsFitTheirWidestTexts)
{
    EditorFixture f;
    auto& e = *f.editor;
    EXPECT_EQ(Access::scaleDisplay(e).getWidth(), 122);
    EXPECT_EQ(Access::smoothingDisplay(e).getWidth(), 72);

    const auto label = theme::interMediumFont(14.0f);
    const auto value = theme::monoMediumFont(14.0f);
    // Rounds up, so that a fractional text width never loses its last pixel column.
    const auto ceilWidth = [](const juce::Font& font, const char* text)
    { return static_cast<int>(std::ceil(ui_core::stringWidth(font, text))); };
    // Label and value use different fonts, so either can be the wider one and both are measured.
    // If they came to 41.2 and 83.5, the width would be max(42, 84) + 4 = 88. The algorithm and
    // size controls follow the same rule with 12 px added instead of 4.
    const int lag = std::max(ceilWidth(label, "X Lag"), ceilWidth(value, "512.00 smp")) + 4;
    EXPECT_EQ(Access::xLag(e).getWidth(), lag);
    EXPECT_EQ(Access::yLag(e).getWidth(), lag);
    EXPECT_EQ(Access::algorithm(e).getWidth(), std::max(ceilWidth(label, "Algo"), ceilWidth(value, "Mean")) + 12);
    EXPECT_EQ(Access::size(e).getWidth(), std::max(ceilWidth(label, "Size"), ceilWidth(value, "128k")) + 12);
}

TEST(EditorLayout, RendersPlotHelpStripAndBarInTheirThemeColours)
{
    EditorFixture f;
    f.processor.sidechainConnected = true;
    f.tick();
    const auto image = render(*f.editor);

    // Plot corner inside its padding, help strip, and the bar's surface left of the logo.
    EXPECT_TRUE(closeColour(image.getPixelAt(3, 3), theme::neutral08()));
    // At the opening size the strip covers y 478 to 490, so 484 is its middle row.
    EXPECT_TRUE(closeColour(image.getPixelAt(350, 484), theme::neutral14()));
    // x 76 falls between the logo's right edge at 68 and Play at 92, where only the bar's surface
    // shows.
    EXPECT_TRUE(closeColour(image.getPixelAt(76, 520), theme::neutral20()));
}

TEST(EditorWarning, ShowsCentredWhileTheSidechainIsMissingAndHidesWhenFrozenOrConnected)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& warning = Access::warning(e);
    EXPECT_TRUE(warning.isVisible()) << "visible until the first tick decides";

    f.processor.sidechainConnected = true;
    f.tick();
    EXPECT_FALSE(warning.isVisible());

    f.processor.sidechainConnected = false;
    f.tick();
    ASSERT_TRUE(warning.isVisible());
    const int h = warning.getPreferredHeight();
    // Centred on the plot, not on the whole window: x is (700 - 400) / 2 = 150 and the middle is
    // 478 / 2 = 239. A card 100 high would start at 189.
    EXPECT_EQ(warning.getBounds(), juce::Rectangle<int>(150, 239 - h / 2, 400, h));

    const auto card = warning.getBounds();
    // Kept for the later renders too: the same pixel must lose the card's colour once the card
    // hides.
    const juce::Point<int> insideCard { card.getX() + 12, card.getCentreY() };
    EXPECT_TRUE(closeColour(render(e).getPixelAt(insideCard.x, insideCard.y), theme::neutral14()));

    // The sidechain is still missing here, so it is the frozen state alone that hides the card.
    f.click(Access::freeze(e));
    f.tick();
    EXPECT_FALSE(warning.isVisible());
    EXPECT_FALSE(closeColour(render(e).getPixelAt(insideCard.x, insideCard.y), theme::neutral14()));

    // Nothing has reconnected the sidechain, so returning to live must bring the card back on the
    // next tick.
    f.click(Access::play(e));
    f.tick();
    EXPECT_TRUE(warning.isVisible());
}

TEST(EditorWarning, AnOpenKnobPanelStaysAboveTheCardInLowWindows)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& panel = Access::scalePanel(e);
    auto& card = Access::warning(e);
    f.processor.sidechainConnected = false;

    // Low windows bring the two together. At 400 the plot's middle is 164 and the panel covers y
    // 245 to 345; at 550 the middle is 239 but the panel starts only at 395. The intersection
    // assert below makes sure each height really tests the stacking.
    for (const int height : { 400, 440, 480 })
    {
        SCOPED_TRACE(height);
        e.setSize(700, height);
        f.tick();
        Access::scaleDisplay(e).updateHighlight(true);
        ASSERT_TRUE(card.isVisible());
        ASSERT_TRUE(panel.isVisible());
        ASSERT_TRUE(card.getBounds().intersects(panel.getBounds())) << "the card reaches down to the panel";

        // JUCE keeps children from back to front, so a higher index is drawn later and lies on
        // top.
        const auto& order = e.getChildren();
        EXPECT_GT(order.indexOf(&panel), order.indexOf(&card)) << "the panel is drawn after the card";
        for (auto* knob : { panel.scaleXKnob.get(), panel.scaleYKnob.get() })
        {
            // A knob's bounds are relative to its panel; adding the panel's position turns them
            // into editor coordinates for the hit test.
            const auto centre = knob->getBounds().getCentre() + panel.getPosition();
            EXPECT_EQ(e.getComponentAt(centre), knob);
        }
        // Closes the panel, so that the next height has to open it afresh.
        Access::scaleDisplay(e).updateHighlight(false);
    }
}

TEST(EditorControls, FreezeAndPlaySwitchWhichControlsAreEnabled)
{
    EditorFixture f;
    auto& e = *f.editor;
    struct Expect
    {
        bool play, freeze, save, smoothing, scale, lags;
    };
    // Algorithm and size have no field in Expect because they must stay enabled in both states.
    const auto check = [&](const Expect& x)
    {
        EXPECT_EQ(Access::play(e).isEnabled(), x.play);
        EXPECT_EQ(Access::freeze(e).isEnabled(), x.freeze);
        EXPECT_EQ(Access::save(e).isEnabled(), x.save);
        EXPECT_EQ(Access::smoothingDisplay(e).isEnabled(), x.smoothing);
        EXPECT_EQ(Access::scaleDisplay(e).isEnabled(), x.scale);
        EXPECT_EQ(Access::xLag(e).isEnabled(), x.lags);
        EXPECT_EQ(Access::yLag(e).isEnabled(), x.lags);
        EXPECT_TRUE(Access::algorithm(e).isEnabled());
        EXPECT_TRUE(Access::size(e).isEnabled());
    };

    // The window opens live, and the last check expects this same row again, so a round trip
    // through Freeze must restore each control.
    check({ false, true, false, false, true, true });
    f.click(Access::freeze(e));
    check({ true, false, true, true, false, false });
    f.click(Access::play(e));
    check({ false, true, false, false, true, true });
}

TEST(EditorHover, DisplaysOpenTheirKnobPanelsOnlyWhileEnabled)
{
    EditorFixture f;
    auto& e = *f.editor;
    auto& smoothing = Access::smoothingDisplay(e);
    auto& smoothingPanel = Access::smoothingPanel(e);
    auto& scale = Access::scaleDisplay(e);
    auto& scalePanel = Access::scalePanel(e);

    // Live: the smoothing display is disabled and opens nothing; the scale display opens its panel.
    smoothing.updateHighlight(true);
    EXPECT_FALSE(smoothingPanel.isVisible());
    smoothing.updateHighlight(false);

    scale.updateHighlight(true);
    ASSERT_TRUE(scalePanel.isVisible());
    // The panel shares the display's x and width and rests on its top edge: with the display at y
    // 495 it covers 395 to 495.
    EXPECT_EQ(scalePanel.getBounds(), scale.getBounds().withY(scale.getY() - 100).withHeight(100));
    scale.updateHighlight(false);
    EXPECT_FALSE(scalePanel.isVisible());

    // Frozen: the other way round; freezing also closes an open scale panel.
    scale.updateHighlight(true);
    // The display is still highlighted at this point, so the panel has to close through the freeze
    // itself and not through the mouse leaving.
    f.click(Access::freeze(e));
    EXPECT_FALSE(scalePanel.isVisible());
    scale.updateHighlight(false);

    smoothing.updateHighlight(true);
    ASSERT_TRUE(smoothingPanel.isVisible());
    EXPECT_EQ(smoothingPanel.getBounds(), smoothing.getBounds().withY(smoothing.getY() - 100).withHeight(100));

    // Play hides the smoothing panel again.
    f.click(Access::play(e));
    // The smoothing highlight was never switched off, so only the return to live can have hidden
    // the panel.
    EXPECT_FALSE(smoothingPanel.isVisible());
}

TEST(EditorHover, TooltipStripShowsTheTextOfTheControlUnderTheMouse)
{
    EditorFixture f;
    auto& e = *f.editor;
    struct Case
    {
        juce::Component* component;
        const char* text;
    };
    // The window is live here, so Play, Save and the smoothing display are disabled, yet they must
    // show their texts too.
    const Case cases[] = {
        { &Access::logo(e), "Quenmark Varenne Probe v" VARENNE_PROJECT_VERSION },
        { &Access::play(e), "Continuously plot the distortion visualization." },
        { &Access::freeze(e), "Capture snapshot of the distortion." },
        { &Access::save(e), "Save the snapshot and reuse the cloned distortion in other effects." },
        { &Access::scaleDisplay(e), "Scale controls." },
        { &Access::xLag(e), "Sample delay amount - latency compensation for sidechain input." },
        { &Access::yLag(e), "Sample delay amount - latency compensation for main input." },
        { &Access::algorithm(e), "Algorithm used to estimate the transfer function from captured samples." },
        { &Access::size(e), "Number of samples used to fit the curve. More samples takes longer to capture but "
                            "considers more context." },
        { &Access::smoothingDisplay(e), "Apply a smoothing window to tame noisy captures." },
    };
    for (const auto& c : cases)
    {
        // The position is passed in directly, so the test does not depend on where the real mouse
        // is.
        Access::tooltip(e).updateForScreenPosition(c.component->getScreenBounds().getCentre());
        EXPECT_EQ(Access::tooltip(e).getText(), juce::String(c.text)) << c.component->getName();
    }
}
