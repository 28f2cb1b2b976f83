// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"

#include "estimation/TableSmoothing.h"

using namespace editor_test;

namespace
{
// The length that choice 0 of the capture length asks for; with one pair fewer a freeze keeps
// waiting.
constexpr int kCapture16k = 16384;

// A frozen editor whose first refit has landed on screen.
void freezeAndWaitForCurve(EditorFixture& f)
{
    setParameter(f.processor, ParameterIds::captureLength, 0.0f); // "16k"
    // Twice the needed length, so the click finds a complete capture and the refit starts without
    // a tick.
    pushDistortedSine(f.processor, 2 * kCapture16k);
    f.click(Access::freeze(*f.editor));
    // A failure here returns from this helper only; the calling test still runs its remaining
    // lines.
    ASSERT_TRUE(f.waitForNotifications(1));
}

// Compares exactly, without a tolerance, because the plot must hold the table's own values. The
// live scatter's 2048 points already fail the size check.
bool curveShowsTable(PluginProcessorEditor& editor, const PluginAudioProcessor& processor)
{
    const auto& points = Access::visualizer(editor).getCurvePoints();
    if (points.size() != 16384)
        return false;
    for (int i = 0; i < 16384; ++i)
        if (points[static_cast<size_t>(i)].x != processor.transferFunction.getInputValue(i) ||
            points[static_cast<size_t>(i)].y != processor.transferFunction.getValue(i))
            return false;
    return true;
}
} // namespace

TEST(EditorFreeze, WithACompleteCaptureFreezesAtOnceAndShowsTheFittedCurve)
{
    EditorFixture f;
    setParameter(f.processor, ParameterIds::captureLength, 0.0f);
    pushDistortedSine(f.processor, kCapture16k);

    // The ring holds exactly 16384 pairs, the smallest complete capture, so the click alone must
    // take it.
    f.click(Access::freeze(*f.editor));
    EXPECT_TRUE(Access::isFrozen(*f.editor));
    EXPECT_FALSE(Access::captureRequested(*f.editor));
    EXPECT_TRUE(f.processor.hasCapture());

    ASSERT_TRUE(f.waitForNotifications(1));
    EXPECT_TRUE(curveShowsTable(*f.editor, f.processor));
    // The fitted tanh curve is not the identity the table started as.
    EXPECT_GT(f.processor.transferFunction.getValue(12000), f.processor.transferFunction.getInputValue(12000) + 0.1);

    // Frozen ticks leave the curve alone.
    pushDistortedSine(f.processor, 1000);
    f.tick();
    EXPECT_TRUE(curveShowsTable(*f.editor, f.processor));
}

TEST(EditorFreeze, WithAnIncompleteCaptureWaitsUntilTheCaptureIsComplete)
{
    EditorFixture f;
    setParameter(f.processor, ParameterIds::captureLength, 0.0f);
    pushDistortedSine(f.processor, 1000);

    f.click(Access::freeze(*f.editor));
    EXPECT_TRUE(Access::isFrozen(*f.editor));
    EXPECT_TRUE(Access::captureRequested(*f.editor));
    f.tick();
    EXPECT_FALSE(f.processor.hasCapture());

    // 1000 + 15383 = 16383 pairs, so this tick must still wait. The single pair pushed next
    // completes the capture.
    pushDistortedSine(f.processor, kCapture16k - 1001);
    f.tick();
    EXPECT_FALSE(f.processor.hasCapture()) << "one pair short";

    pushDistortedSine(f.processor, 1);
    // Completion is noticed by the tick, not by the push, so every push here is followed by one.
    f.tick();
    EXPECT_TRUE(f.processor.hasCapture());
    EXPECT_FALSE(Access::captureRequested(*f.editor));
    ASSERT_TRUE(f.waitForNotifications(1));
    EXPECT_TRUE(curveShowsTable(*f.editor, f.processor));
}

TEST(EditorFreeze, PlayBeforeTheCaptureCompletesCancelsThePendingCapture)
{
    EditorFixture f;
    setParameter(f.processor, ParameterIds::captureLength, 0.0f);
    pushDistortedSine(f.processor, 1000);
    f.click(Access::freeze(*f.editor));
    f.click(Access::play(*f.editor));
    EXPECT_FALSE(Access::isFrozen(*f.editor));
    EXPECT_FALSE(Access::captureRequested(*f.editor));

    // Enough pairs for a full capture arrive now. Had Play left the request pending, one of the
    // two ticks would take it.
    pushDistortedSine(f.processor, kCapture16k);
    f.tick();
    f.tick();
    EXPECT_FALSE(f.processor.hasCapture());
    // The number of points tells the two plots apart: 2048 for the scatter, 16384 for a fitted
    // curve.
    EXPECT_EQ(Access::visualizer(*f.editor).getCurvePoints().size(), 2048u) << "live scatter again";
}

TEST(EditorRefit, AlgorithmAndSizeChangesWhileFrozenRefitTheSnapshotOnce)
{
    EditorFixture f;
    freezeAndWaitForCurve(f);

    // Several changes before the next tick collapse into one refit.
    setParameter(f.processor, ParameterIds::captureAlgorithm, 0.0f);
    setParameter(f.processor, ParameterIds::captureLength, 1.0f);
    setParameter(f.processor, ParameterIds::captureAlgorithm, 1.0f);
    // The length ends back where it began and the algorithm at 1. The freeze's notification plus
    // one refit makes 2; a refit per change would push the count higher.
    setParameter(f.processor, ParameterIds::captureLength, 0.0f);
    f.tick();
    f.tick();
    ASSERT_TRUE(f.waitForNotifications(2));
    // The second notification alone would not reveal a further refit waiting behind it. So let the
    // worker finish, give the editor one more tick to start something, and pump 300 ms before
    // counting.
    pumpMessagesUntil([&] { return !f.processor.isRefitRunning(); });
    f.tick();
    pumpMessagesFor(300);
    EXPECT_EQ(f.curveNotifications, 2);
}

TEST(EditorRefit, AlgorithmAndSizeChangesWhileLiveStartNothing)
{
    EditorFixture f;
    freezeAndWaitForCurve(f);
    f.click(Access::play(*f.editor));

    setParameter(f.processor, ParameterIds::captureAlgorithm, 0.0f);
    setParameter(f.processor, ParameterIds::captureLength, 1.0f);
    f.tick();
    EXPECT_FALSE(f.processor.isRefitRunning());
    pumpMessagesFor(300);
    // The one notification is the freeze's own, from the helper.
    EXPECT_EQ(f.curveNotifications, 1);

    // Nor does freezing later replay them as a refit: only the capture's own estimate arrives.
    pushDistortedSine(f.processor, 1000);
    f.click(Access::freeze(*f.editor));
    ASSERT_TRUE(f.waitForNotifications(2));
    pumpMessagesUntil([&] { return !f.processor.isRefitRunning(); });
    f.tick();
    pumpMessagesFor(300);
    // One from the first freeze and one from the second; a replayed settings change would make
    // three.
    EXPECT_EQ(f.curveNotifications, 2);
}

TEST(EditorSmoothing, ReSmoothsOnlyAfterTheKnobHasRestedFor100Ms)
{
    EditorFixture f;
    // Start just before the 32-bit counter wraps, so the debounce must use an unsigned difference.
    juce::uint32 now = 0xFFFFFFB0u;
    Access::setClock(*f.editor, [&now] { return now; });
    freezeAndWaitForCurve(f);
    auto& knob = *Access::smoothingPanel(*f.editor).knob;

    const auto tickAt = [&](juce::uint32 t)
    {
        // The clock is set before the tick so the tick sees it. The pumping afterwards lets a
        // re-smoothing that the tick began deliver its notification, so an early one would be
        // counted.
        now = t;
        f.tick();
        pumpMessagesFor(20);
    };

    const juce::uint32 t0 = now;
    // With the synchronous notification the listeners run inside this call, so the move belongs to
    // the present value of the clock. That is why `now` is advanced before the next move and not
    // after it.
    knob.setValue(20.0, juce::sendNotificationSync);
    tickAt(t0 + 50);
    EXPECT_EQ(f.curveNotifications, 1);

    now = t0 + 60;
    knob.setValue(7.0, juce::sendNotificationSync); // keeps moving: restarts the wait
    // 150 ms after the first move but only 90 ms after the second. At t0 + 159 the rest is 99 ms,
    // and at t0 + 160 it reaches the 100 ms needed.
    tickAt(t0 + 150);
    EXPECT_EQ(f.curveNotifications, 1);
    tickAt(t0 + 159);
    EXPECT_EQ(f.curveNotifications, 1);

    tickAt(t0 + 160);
    ASSERT_TRUE(f.waitForNotifications(2));
    // The expected table smooths the estimate itself with the knob's last value, so smoothing
    // stacked on the table already on screen would not match.
    const auto expected = smoothTransferTable(f.processor.publishedMeasurement()->fit.estimate.table, 7);
    for (int i = 0; i < 16384; i += 97)
        ASSERT_EQ(f.processor.transferFunction.getValue(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(curveShowsTable(*f.editor, f.processor));

    tickAt(t0 + 400);
    EXPECT_EQ(f.curveNotifications, 2) << "one re-smoothing per rest";
}

TEST(EditorSmoothing, KnobMovesWhileLiveAreIgnored)
{
    EditorFixture f;
    juce::uint32 now = 1000;
    Access::setClock(*f.editor, [&now] { return now; });
    freezeAndWaitForCurve(f);
    f.click(Access::play(*f.editor));

    Access::smoothingPanel(*f.editor).knob->setValue(3.0, juce::sendNotificationSync);
    // Ten times the rest period, so only the live state can explain why nothing is re-smoothed.
    now += 1000;
    f.tick();
    pumpMessagesFor(50);
    EXPECT_EQ(f.curveNotifications, 1);
    EXPECT_EQ(parameterValue(f.processor, ParameterIds::smoothing), 3.0f) << "the knob still sets the parameter";
}
