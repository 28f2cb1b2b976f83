// SPDX-License-Identifier: GPL-3.0-or-later
// The artist-name dialog lies above everything in the window, with or without a host parent:
// the warning card and an open knob panel (both always on top) neither cover it nor take
// clicks through the dim layer.
#include "EditorTestSupport.h"

#include "ui_core/Theme.h"

using namespace editor_test;

namespace
{
// A stand-in for a host's wrapper: the editor inside, plus an always-on-top child of its own.
struct HostParent : juce::Component
{
    explicit HostParent(juce::Component& editor)
    {
        setSize(editor.getWidth(), editor.getHeight());
        addAndMakeVisible(editor);
        badge.setAlwaysOnTop(true);
        badge.setBounds(0, 0, 40, 20);
        addAndMakeVisible(badge);
        setVisible(true);
    }
    juce::Component badge;
};

bool isWithin(juce::Component* hit, juce::Component& expected)
{
    return hit == &expected || expected.isParentOf(hit);
}
} // namespace

TEST(ArtistDialogStacking, OverlayLiesAboveCardAndKnobPanelWithAndWithoutAParent)
{
    for (const bool withParent : { false, true })
        for (const bool saveMode : { false, true })
        {
            SCOPED_TRACE(juce::String(withParent ? "with parent, " : "no parent, ") + (saveMode ? "save" : "edit"));
            EditorFixture f;
            auto& e = *f.editor;
            std::unique_ptr<HostParent> host;
            if (withParent)
                host = std::make_unique<HostParent>(e);
            juce::Component& top = *e.getTopLevelComponent();

            // No sidechain: the card shows; the scale display's knob panel is open.
            f.processor.sidechainConnected = false;
            f.tick();
            Access::scaleDisplay(e).updateHighlight(true);
            ASSERT_TRUE(Access::warning(e).isVisible());
            ASSERT_TRUE(Access::scalePanel(e).isVisible());

            Access::showArtistNameDialog(e, saveMode);
            auto* overlay = Access::artistOverlay(e);
            ASSERT_NE(overlay, nullptr);
            auto& dialog = overlay->dialog;
            const auto dialogArea = top.getLocalArea(&dialog, dialog.getLocalBounds());

            // Clicks: the dialog takes its own; everything around it, the card and the panel
            // included, lands on the dim layer.
            EXPECT_TRUE(isWithin(top.getComponentAt(dialogArea.getCentre()), dialog));
            EXPECT_TRUE(isWithin(
                top.getComponentAt(
                    top.getLocalArea(dialog.saveButton.get(), dialog.saveButton->getLocalBounds()).getCentre()),
                *dialog.saveButton));
            const auto cardCorner =
                top.getLocalArea(&e, Access::warning(e).getBounds()).getTopLeft() + juce::Point(8, 8);
            const auto knobCentre =
                top.getLocalArea(&Access::scalePanel(e), Access::scalePanel(e).scaleXKnob->getBounds()).getCentre();
            for (const auto point : { cardCorner, knobCentre, juce::Point(2, 2) })
            {
                ASSERT_FALSE(dialogArea.contains(point));
                EXPECT_EQ(top.getComponentAt(point), overlay) << point.toString();
            }

            // Pixels: inside the dialog's rounded outline the window shows exactly the dialog.
            const auto window = render(top);
            const auto alone = dialog.createComponentSnapshot(dialog.getLocalBounds(), true, 1.0f);
            int covered = 0;
            for (int y = 12; y < dialog.getHeight() - 12; ++y)
                for (int x = 12; x < dialog.getWidth() - 12; ++x)
                    if (!closeColour(window.getPixelAt(dialogArea.getX() + x, dialogArea.getY() + y),
                                     alone.getPixelAt(x, y)))
                        ++covered;
            EXPECT_EQ(covered, 0) << "pixels of the dialog drawn over by something else";

            Access::scaleDisplay(e).updateHighlight(false);
        }
}
