// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"

#include "presets/PresetCodec.h"

using namespace editor_test;

namespace
{
// Builds the bytes of a preset holding a straight line: index 0 maps to x = -1 and index 16383 to
// x = 1, so the table runs from -slope to +slope. With slope 0.5 the last entry is 0.5, a value
// the first test looks for in the plot.
juce::MemoryBlock presetWithTable(double slope)
{
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = slope * (2.0 * static_cast<double>(i) / 16383.0 - 1.0);
    return encodePreset(table, "test").fileData;
}
} // namespace

TEST(EditorLifetime, ACurveNotificationQueuedBeforeTheWindowClosesNeverReachesIt)
{
    // Declared before the editor, so the processor outlives it.
    PluginAudioProcessor processor;
    auto editor = std::make_unique<PluginProcessorEditor>(processor);
    const auto data = presetWithTable(0.5);

    // Each restore posts a notification; all of them are still queued when the window closes.
    processor.restoreTransferFunction(data.getData(), static_cast<int>(data.getSize()));
    processor.restoreTransferFunction(data.getData(), static_cast<int>(data.getSize()));
    // No messages are pumped between the restores and this line; pumping earlier would deliver the
    // notifications to a window that is still open.
    editor.reset();
    EXPECT_FALSE(static_cast<bool>(processor.onTransferFunctionChanged));
    // Runs what is still queued, now that the editor is gone.
    pumpMessagesFor(50);

    // A new window gets the notifications meant for it.
    editor = std::make_unique<PluginProcessorEditor>(processor);
    // With the timer stopped, the editor ticks only when the test asks it to.
    PluginProcessorEditorTestAccess::stopTimer(*editor);
    PluginProcessorEditorTestAccess::tick(*editor);
    processor.restoreTransferFunction(data.getData(), static_cast<int>(data.getSize()));
    // The new curve arrives through the message queue, so the test pumps until all 16384 points
    // are there, for at most 5 seconds.
    ASSERT_TRUE(pumpMessagesUntil(
        [&] { return PluginProcessorEditorTestAccess::visualizer(*editor).getCurvePoints().size() == 16384; }, 5000));
    EXPECT_NEAR(PluginProcessorEditorTestAccess::visualizer(*editor).getCurvePoints().back().y, 0.5, 1e-12);
}

TEST(EditorLifetime, OpensAndClosesFiftyTimesOnOneProcessor)
{
    PluginAudioProcessor processor;
    pushDistortedSine(processor, 4096);
    const auto data = presetWithTable(1.0);

    // The remainders mix the leftovers differently from round to round; only round 0 meets all of
    // the conditions at once.
    for (int i = 0; i < 50; ++i)
    {
        auto editor = std::make_unique<PluginProcessorEditor>(processor);
        editor->setVisible(true);
        PluginProcessorEditorTestAccess::tick(*editor);
        // Leave something behind on some rounds: a dialog, an open panel, a queued notification,
        // a dismissed overlay still waiting for its deferred deletion.
        if (i % 3 == 0)
            PluginProcessorEditorTestAccess::showArtistNameDialog(*editor, i % 2 == 0);
        if (i % 5 == 0)
            PluginProcessorEditorTestAccess::scaleDisplay(*editor).updateHighlight(true);
        if (i % 4 == 0)
        {
            PluginProcessorEditorTestAccess::showArtistNameDialog(*editor, false);
            PluginProcessorEditorTestAccess::showArtistNameDialog(*editor, true);
        }
        // Done on each round shortly before the close, so a fresh notification is pending when the
        // editor goes.
        processor.restoreTransferFunction(data.getData(), static_cast<int>(data.getSize()));
        (void)editor->createComponentSnapshot(editor->getLocalBounds());
        setParameter(processor, ParameterIds::captureAlgorithm, static_cast<float>(i % 2));
        editor.reset();
        // Odd rounds leave their messages queued, so those from round 1 are still waiting while
        // the window of round 2 opens and closes.
        if (i % 2 == 0)
            pumpMessagesFor(5);
    }
    // Round 49 is odd and did not pump, so its messages are delivered here.
    pumpMessagesFor(50);
    EXPECT_FALSE(static_cast<bool>(processor.onTransferFunctionChanged));

    // The parameters no longer reach a closed window's listener.
    setParameter(processor, ParameterIds::captureLength, 1.0f);
    pumpMessagesFor(20);
}

TEST(EditorLifetime, ProcessorCreatesThisEditor)
{
    PluginAudioProcessor processor;
    // The caller owns the editor that JUCE returns here, hence the unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    ASSERT_NE(dynamic_cast<PluginProcessorEditor*>(editor.get()), nullptr);
    EXPECT_EQ(editor->getWidth(), 700);
    EXPECT_EQ(editor->getHeight(), 550);
    // JUCE expects the processor to be told before its editor is destroyed, so this must precede
    // the end of the scope, where the unique_ptr deletes it.
    processor.editorBeingDeleted(editor.get());
}
