// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in window on a real X screen, clicked with real pointer events: what the screen
// shows after each click must equal a full repaint of the window, so a control that changed
// its look without asking to be repainted shows up as differing pixels.
#include "EditorTestSupport.h"
#include "HostWindow.h"
#include "ScreenTools.h"

#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"

using namespace editor_test;

namespace
{
// Anti-aliased edges of an icon repainted on its own may differ by a few levels from a whole
// window painted at once; a stale look differs by far more (disabled text has 40 % alpha).
constexpr int kColourTolerance = 24;

class EditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display; run through run-with-window-manager.sh";
        processor.sidechainConnected = true;
        editor = std::make_unique<PluginProcessorEditor>(processor);
        window = std::make_unique<HostWindow>(*editor);
        ASSERT_TRUE(pumpMessagesUntil([this] { return editor->isShowing(); }, 5000));
        // Park the pointer on the plot, away from every control, and let the window settle.
        ASSERT_TRUE(screen_tools::moveTo(Access::visualizer(*editor).getScreenBounds().getCentre()));
        ASSERT_TRUE(pumpMessagesUntil([this] { return barOnScreenMatchesFullRepaint(); }, 5000))
            << "the window never showed its first frame";
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        pumpMessagesFor(50);
    }

    juce::Rectangle<int> barArea() { return Access::topPanel(*editor).getBounds(); }

    // Painted whole and then cropped, so that every edge is smoothed as on the screen.
    juce::Image fullRepaintOfBar()
    {
        return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f).getClippedImage(barArea());
    }

    juce::Image barOnScreen() { return screen_tools::grab(editor->localAreaToGlobal(barArea())); }

    bool barOnScreenMatchesFullRepaint()
    {
        return screen_tools::countDifferentPixels(barOnScreen(), fullRepaintOfBar(), kColourTolerance) == 0;
    }

    // Clicks the button where it is on the screen and waits until its action has run.
    void clickAndSettle(juce::Button& button, bool frozenAfterwards)
    {
        ASSERT_TRUE(screen_tools::clickAt(button.getScreenBounds().getCentre()));
        ASSERT_TRUE(pumpMessagesUntil([&] { return Access::isFrozen(*editor) == frozenAfterwards; }, 5000));
    }

    // Gives the window time to paint what it asked for; with the pointer parked nothing else
    // repaints the bar, so a control that asked for nothing stays stale however long it waits.
    void expectScreenShowsFullRepaint(const char* name)
    {
        pumpMessagesUntil([this] { return barOnScreenMatchesFullRepaint(); }, 3000);
        const auto shown = barOnScreen();
        const auto expected = fullRepaintOfBar();
        screen_tools::writePng(screen_tools::grab(editor->getScreenBounds()), juce::String("on-screen-") + name);
        screen_tools::writePng(shown, juce::String("bar-shown-") + name);
        screen_tools::writePng(expected, juce::String("bar-expected-") + name);
        EXPECT_EQ(screen_tools::countDifferentPixels(shown, expected, kColourTolerance), 0)
            << "the control bar on screen differs from a full repaint after " << name;
    }

    PluginAudioProcessor processor;
    std::unique_ptr<PluginProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
};
} // namespace

TEST_F(EditorOnScreen, ControlBarShowsTheNewStateRightAfterFreezeAndPlay)
{
    clickAndSettle(Access::freeze(*editor), true);
    expectScreenShowsFullRepaint("after-freeze.png");

    // Start the second check from a screen that is up to date, whatever the first one found.
    editor->repaint();
    ASSERT_TRUE(pumpMessagesUntil([this] { return barOnScreenMatchesFullRepaint(); }, 5000));

    clickAndSettle(Access::play(*editor), false);
    expectScreenShowsFullRepaint("after-play.png");
}

// The chooser's overwrite warning only saw "curve"; the file that "curve.tfunc" names is
// replaced only after a click on Replace in the question that follows.
TEST_F(EditorOnScreen, ReplacingAFileTheChooserDidNotAskAboutTakesAClickOnReplace)
{
    saveArtistName("Ada");
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("overwrite-test");
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory());
    const auto existing = folder.getChildFile("curve.tfunc");
    ASSERT_TRUE(existing.replaceWithText("an older preset"));
    editor->saveFileChooser = [&](const SaveFileRequest&, std::function<void(const juce::File&)> onChosen)
    { onChosen(folder.getChildFile("curve")); };

    clickAndSettle(Access::freeze(*editor), true);

    const auto askAndAnswer = [&](const char* buttonText)
    {
        const juce::KeyPress ctrlS { 's', juce::ModifierKeys::commandModifier, 's' };
        ASSERT_TRUE(editor->keyPressed(ctrlS, editor.get()));
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE(pumpMessagesUntil(
            [&]
            {
                alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
                return alert != nullptr && alert->isShowing();
            },
            5000));
        EXPECT_EQ(alert->getName(), "File already exists");
        EXPECT_EQ(existing.loadFileAsString(), "an older preset") << "nothing is written while the question is open";

        juce::Button* button = nullptr;
        for (auto* child : alert->getChildren())
            if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == buttonText)
                button = b;
        ASSERT_NE(button, nullptr) << buttonText;
        pumpMessagesFor(300);
        ASSERT_TRUE(screen_tools::clickAt(button->getScreenBounds().getCentre()));
        ASSERT_TRUE(pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000));
        pumpMessagesFor(100);
    };

    askAndAnswer("Cancel");
    EXPECT_EQ(existing.loadFileAsString(), "an older preset");

    askAndAnswer("Replace");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(existing.loadFileAsData(bytes));
    EXPECT_TRUE(decodePresetData(bytes.getData(), bytes.getSize()).success);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
    folder.deleteRecursively();
}
