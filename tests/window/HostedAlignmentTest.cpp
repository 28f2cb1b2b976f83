// SPDX-License-Identifier: GPL-3.0-or-later
// The built VST3 module in JUCE's own VST3 hosting, its window on a real X screen: a delayed
// device shows the card, and the logo menu's Align Latency reaches the host as one gesture per
// lag. Only the screen and the host's parameters are looked at, as a DAW sees the plug-in.
#include "GestureRecorder.h"
#include "HostWindow.h"
#include "MessagePump.h"
#include "PlayedDevices.h"
#include "ScreenTools.h"

#include "editor/EditorStyles.h"

#include <gtest/gtest.h>

#ifndef VARENNE_VST3_BUNDLE
#error "VARENNE_VST3_BUNDLE must name the built .vst3 bundle"
#endif

namespace
{
constexpr int latencyXIndex = 2;
constexpr int latencyYIndex = 3;
constexpr float lagRange = 512.0f;

std::unique_ptr<juce::AudioPluginInstance> createInstance()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, VARENNE_VST3_BUNDLE);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription(*found.getFirst(), played_devices::sampleRate,
                                                played_devices::blockSize, error);
}

// The card is drawn over the middle of the plot: a column just inside its left edge is all
// card colour, where the plot shows its darker background and grid.
bool cardOnScreen(const juce::AudioProcessorEditor& window)
{
    const auto shown = screen_tools::grab(window.getScreenBounds());
    if (!shown.isValid())
        return false;
    const auto colour = editor_styles::warningOverlayStyle().backgroundColour;
    const int plotHeight = window.getHeight() - 60 - 12;
    const int x = window.getWidth() / 2 - 195;
    for (int y = plotHeight / 2 - 30; y <= plotHeight / 2 + 30; ++y)
    {
        const auto p = shown.getPixelAt(x, y);
        if (std::abs(p.getRed() - colour.getRed()) > 3 || std::abs(p.getGreen() - colour.getGreen()) > 3 ||
            std::abs(p.getBlue() - colour.getBlue()) > 3)
            return false;
    }
    return true;
}
} // namespace

TEST(HostedAlignment, AlignLatencyReachesTheHostAsOneGesturePerLagAndTheCardGoes)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display; run through run-with-window-manager.sh";
    auto instance = createInstance();
    ASSERT_NE(instance, nullptr) << "cannot load " << VARENNE_VST3_BUNDLE;
    ASSERT_TRUE(played_devices::prepareMonoWithSidechain(*instance));
    auto& latencyX = *instance->getParameters()[latencyXIndex];
    auto& latencyY = *instance->getParameters()[latencyYIndex];
    ASSERT_EQ(latencyX.getName(100), "Latency X");
    ASSERT_EQ(latencyY.getName(100), "Latency Y");
    // A Y lag the wrong way round: aligning moves the delay to X and zeroes it.
    latencyY.setValueNotifyingHost(3.0f / lagRange);

    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    {
        HostWindow window(*editor, "DAW");
        ASSERT_TRUE(pumpMessagesUntil([&] { return editor->isShowing(); }, 5000));
        const auto plotCentre = editor->getScreenPosition() + juce::Point<int>(editor->getWidth() / 2, 100);
        ASSERT_TRUE(screen_tools::moveTo(plotCentre));

        // Nothing has played yet: the sidechain's card shows, and goes once X arrives. The
        // misalignment's takes seconds of audio to show.
        ASSERT_TRUE(pumpMessagesUntil([&] { return cardOnScreen(*editor); }, 5000)) << "no sidechain card";
        constexpr double trueDelay = 37.25;
        played_devices::Player player(*instance, played_devices::delayedSoftClipOnTone(187.0, trueDelay));
        ASSERT_TRUE(pumpMessagesUntil([&] { return !cardOnScreen(*editor); }, 5000)) << "the sidechain's card stays";
        ASSERT_TRUE(pumpMessagesUntil([&] { return cardOnScreen(*editor); }, 20000)) << "no card on screen";
        screen_tools::writePng(screen_tools::grab(editor->getScreenBounds()), "hosted-misaligned-card.png");

        GestureRecorder gesturesX(latencyX);
        GestureRecorder gesturesY(latencyY);
        // The logo sits at the left of the bar, 60 px square, 8 px in.
        const auto logo = editor->getScreenPosition() + juce::Point<int>(8 + 30, editor->getHeight() - 30);
        ASSERT_TRUE(screen_tools::clickAt(logo));
        std::optional<juce::Rectangle<int>> menu;
        ASSERT_TRUE(pumpMessagesUntil([&] { return (menu = screen_tools::findWindowNamed("menu")).has_value(); }, 5000))
            << "the logo menu did not open";
        pumpMessagesFor(300);
        // The first item's row, below the menu's border.
        ASSERT_TRUE(screen_tools::clickAt(menu->getPosition() + juce::Point<int>(40, 12)));
        ASSERT_TRUE(screen_tools::moveTo(plotCentre));

        ASSERT_TRUE(pumpMessagesUntil([&] { return latencyX.getValue() > 0.0f; }, 5000));
        EXPECT_NEAR(latencyX.getValue() * lagRange, trueDelay, 0.05);
        EXPECT_EQ(latencyY.getValue(), 0.0f);
        const std::vector<std::string> oneGesture { "begin", "value", "end" };
        EXPECT_EQ(gesturesX.recorded(), oneGesture);
        EXPECT_EQ(gesturesY.recorded(), oneGesture);

        EXPECT_TRUE(pumpMessagesUntil([&] { return !cardOnScreen(*editor); }, 5000)) << "the card stays";
        screen_tools::writePng(screen_tools::grab(editor->getScreenBounds()), "hosted-aligned.png");

        player.stop();
        // JUCE's host-side window posts handlers holding a raw pointer to itself.
        pumpMessagesFor(50);
    }
    editor.reset();
    pumpMessagesFor(20);
    instance->releaseResources();
}
