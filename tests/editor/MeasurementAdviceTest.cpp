// SPDX-License-Identifier: GPL-3.0-or-later
// The window's measurement advice, driven tick by tick: the alignment watch and its card, the
// card's words, the logo menu, and a verdict line that always speaks of the curve on screen.
#include "EditorTestSupport.h"
#include "ProbeThroughGear.h"

#include "editor/LogoMenu.h"
#include "editor/VerdictLine.h"

#include <thread>

using namespace editor_test;

namespace
{
// Radians per sample of 187 Hz at 48 kHz; one period is 48000 / 187, about 256.68 samples.
constexpr double toneStep = 2.0 * M_PI * 187.0 / 48000.0;
// The number of pairs the watch wants before it looks; one fewer and it does nothing.
constexpr int watchedPairs = LiveAlignmentWatch::handedPairs;

// A 0.8-peak tone on X and tanh(2.2 x) of it `delay` samples later on Y.
struct DelayedTone
{
    std::vector<double> x, y;
};

// The delay may be fractional or negative, because Y is computed from the shifted phase and not by
// moving samples. `start` is the index of the first pair, which lets successive blocks join
// without a jump.
DelayedTone delayedTone(int count, double delay, int64_t start = 0)
{
    DelayedTone t { std::vector<double>(static_cast<size_t>(count)), std::vector<double>(static_cast<size_t>(count)) };
    for (int i = 0; i < count; ++i)
    {
        const auto n = static_cast<double>(start + i);
        t.x[static_cast<size_t>(i)] = 0.8 * std::sin(toneStep * n);
        // The delay sits inside the sine, so the tanh bends the already delayed tone and Y is
        // exact for any delay.
        t.y[static_cast<size_t>(i)] = std::tanh(2.2 * 0.8 * std::sin(toneStep * (n - delay)));
    }
    return t;
}

void pushDelayedTone(PluginAudioProcessor& processor, int count, double delay)
{
    // Starting at the ring's running total continues the tone from whatever was pushed before.
    const auto t = delayedTone(count, delay, processor.captureBuffer.totalWritten.load());
    processor.captureBuffer.push(t.x.data(), t.y.data(), count);
}

// Ticks the window on a clock of 50 ms per tick until `done`, letting the worker run between.
bool tickUntil(EditorFixture& f, juce::uint32& clock, const std::function<bool()>& done, int ticks = 400)
{
    for (int i = 0; i < ticks; ++i)
    {
        clock += PluginProcessorEditor::kEditorTimerIntervalMs;
        f.tick();
        // Asked right after the tick and before any pumping, so the state seen is the one that
        // tick left behind.
        if (done())
            return true;
        // The editor's clock is simulated but its worker runs in real time. The sleep gives it
        // that time, and the pumping delivers what it posts.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pumpMessagesFor(1);
    }
    return false;
}

bool showsCard(PluginProcessorEditor& e, const juce::String& title)
{
    // An empty card counts as not showing the title, so this can be asked on every tick.
    const auto card = Access::card(e);
    return card && card->title == title;
}

// Calls watch() on the newest pairs without moving the clock until a result has been taken.
bool watchUntilResult(LiveAlignmentWatch& watch, const DelayedTone& t, double latencyX, double latencyY,
                      juce::uint32 nowMs, int looksBefore)
{
    for (int i = 0; i < 2000 && watch.looksTaken() == looksBefore; ++i)
    {
        // The look runs in the background, so one call hands the pairs over and a later one picks
        // up the result.
        watch.watch(t.x, t.y, static_cast<int64_t>(t.x.size()), latencyX, latencyY, nowMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return watch.looksTaken() > looksBefore;
}
// The frozen curve as the window hands it to be judged.
FrozenCurve frozenCurveOf(PluginAudioProcessor& processor)
{
    FrozenCurve curve;
    curve.measurement = processor.publishedMeasurement();
    return curve;
}

// 16k pairs of a distorted sine frozen, on a clock the test drives.
void freezeADistortedSine(EditorFixture& f, juce::uint32& clock)
{
    Access::setClock(*f.editor, [&clock] { return clock; });
    setParameter(f.processor, ParameterIds::captureLength, 0.0f); // "16k"
    // 3616 pairs more than the capture takes, so the click completes the freeze at once.
    pushDistortedSine(f.processor, 20000);
    f.click(Access::freeze(*f.editor));
}

} // namespace

TEST(LiveAlignmentWatch, WarnsOnceAMisalignmentHasHeldASecondAndForgetsItWhenAligned)
{
    LiveAlignmentWatch watch;
    const auto t = delayedTone(watchedPairs, 37.25);

    // The lags are 0, so the whole delay of 37.25 samples is left for the watch to find.
    ASSERT_TRUE(watchUntilResult(watch, t, 0.0, 0.0, 1000, 0));
    ASSERT_TRUE(watch.misalignment().has_value());
    EXPECT_NEAR(watch.misalignment()->delay(), 37.25, 0.05);
    EXPECT_NEAR(watch.misalignment()->period, 48000.0 / 187.0, 0.01);
    // 1999 - 1000 is 999 ms, one short of the second; at 2000 the hold is exactly long enough.
    EXPECT_FALSE(watch.warns(1999)) << "the pairs were taken at 1000 ms";
    EXPECT_TRUE(watch.warns(2000));

    // New lags are looked at at once, not after the interval; the result for them ends it.
    ASSERT_TRUE(watchUntilResult(watch, t, 37.25, 0.0, 2010, watch.looksTaken()));
    EXPECT_FALSE(watch.misalignment().has_value());
    EXPECT_FALSE(watch.warns(5000));

    // After a pause it starts over.
    ASSERT_TRUE(watchUntilResult(watch, t, 0.0, 0.0, 6000, watch.looksTaken()));
    EXPECT_TRUE(watch.misalignment().has_value());
    // Pausing drops the finding itself, so the warning stays off however far the clock then runs.
    watch.pause();
    EXPECT_FALSE(watch.misalignment().has_value());
    EXPECT_FALSE(watch.warns(10000));
}

TEST(LiveAlignmentWatch, SilenceOrTooFewPairsFindNothing)
{
    LiveAlignmentWatch watch;
    auto silentY = delayedTone(watchedPairs, 37.25);
    // X keeps its tone and only Y is silent. The look is still counted, although it finds nothing.
    std::fill(silentY.y.begin(), silentY.y.end(), 0.0);
    ASSERT_TRUE(watchUntilResult(watch, silentY, 0.0, 0.0, 0, 0));
    EXPECT_FALSE(watch.misalignment().has_value());

    const auto few = delayedTone(watchedPairs - 1, 37.25);
    // The clock jumps a second on every call, so the interval between looks cannot be what holds
    // the watch back: only the missing pair can. The count stays at 1, from the silent look above.
    for (int i = 0; i < 50; ++i)
        watch.watch(few.x, few.y, watchedPairs - 1, 0.0, 0.0, 1000 + 1000 * static_cast<juce::uint32>(i));
    EXPECT_EQ(watch.looksTaken(), 1) << "nothing is looked at before the pairs suffice";
}

TEST(LatencyFinding, TheDelayOfBothLagsAtZeroFoldedByThePeriodWhenOutOfReach)
{
    // `remaining` is the misalignment measured with the two lags in place. Undoing them gives
    // delay = remaining + latencyX - latencyY, as in 40.25 + 0 - 3 = 37.25. A period of 0 means
    // none is known, so nothing can be folded.
    struct Case
    {
        double latencyX, latencyY, remaining, period;
        double delay;
        bool withinLagRange;
    };
    // 500 + 100 is 600, beyond the 512 samples the lags reach; taking off two periods of 256
    // leaves 88, which is within reach. With no period, 700 stays 700 and is out of range, while
    // 512 itself still counts as reachable.
    const Case cases[] = {
        { 0.0, 0.0, 37.25, 0.0, 37.25, true },    { 30.0, 0.0, 7.25, 0.0, 37.25, true },
        { 0.0, 3.0, 40.25, 256.68, 37.25, true }, { 0.0, 0.0, -12.5, 0.0, -12.5, true },
        { 0.0, 0.0, 700.0, 0.0, 700.0, false },   { 0.0, 0.0, -600.0, 0.0, -600.0, false },
        { 500.0, 0.0, 100.0, 256.0, 88.0, true }, { 0.0, 0.0, 512.0, 0.0, 512.0, true },
    };
    for (const auto& c : cases)
    {
        // Aggregate initialisation: the values must stay in the order of the struct's fields.
        const LatencyFinding finding { c.latencyX, c.latencyY, c.remaining, c.period };
        EXPECT_NEAR(finding.delay(), c.delay, 1e-9) << c.latencyX << " " << c.latencyY << " " << c.remaining;
        EXPECT_EQ(finding.withinLagRange(), c.withinLagRange) << c.remaining;
    }
}

TEST(WarningCards, MisalignedCardSaysHowFarAndWhatToDo)
{
    struct Case
    {
        LatencyFinding finding;
        const char* message;
        const char* hint;
    };
    // The sign of the delay picks the lag to set: positive goes to X Lag, negative to Y Lag. The
    // other lag is mentioned only when it must return to 0, as in the second case. Beyond 512
    // samples the advice moves to the DAW's routing. A known period makes the text say loop;
    // without one it says tangle.
    const Case cases[] = {
        { { 0.0, 0.0, 37.25, 256.68 },
          "Y arrives 37.25 samples after X: the device or the routing delays it, so the plot shows a loop instead of "
          "a curve.",
          "- Choose Align Latency from the logo menu, or set X Lag to 37.25 smp." },
        { { 0.0, 3.0, 40.25, 256.68 },
          "Y arrives 37.25 samples after X: the device or the routing delays it, so the plot shows a loop instead of "
          "a curve.",
          "- Choose Align Latency from the logo menu, or set X Lag to 37.25 smp and Y Lag to 0 smp." },
        { { 0.0, 0.0, -12.5, 0.0 },
          "X arrives 12.50 samples after Y: the sidechain route delays it, so the plot shows a tangle instead of a "
          "curve.",
          "- Choose Align Latency from the logo menu, or set Y Lag to 12.50 smp." },
        { { 0.0, 0.0, 700.0, 0.0 },
          "Y arrives 700.00 samples after X: the device or the routing delays it, so the plot shows a tangle instead "
          "of a curve.",
          "- Delay the sidechain route in the DAW by 700.00 smp and set both lags to 0 smp: the lags reach only 512 "
          "smp." },
        { { 0.0, 0.0, -600.0, 0.0 },
          "X arrives 600.00 samples after Y: the sidechain route delays it, so the plot shows a tangle instead of a "
          "curve.",
          "- Delay the main input route in the DAW by 600.00 smp and set both lags to 0 smp: the lags reach only 512 "
          "smp." },
    };
    for (const auto& c : cases)
    {
        const auto card = misalignedCard(c.finding);
        EXPECT_EQ(card.title, "Signals Misaligned");
        EXPECT_EQ(card.message, c.message);
        EXPECT_EQ(card.hint, c.hint);
    }
}

TEST(EditorMeasurementAdvice, TheCardFollowsTheWatchAndGivesWayToTheSidechainCardAndTheFreeze)
{
    EditorFixture f;
    juce::uint32 clock = 0;
    Access::setClock(*f.editor, [&clock] { return clock; });
    // Without the sidechain the editor shows the disconnected card instead, so this must be set
    // before waiting for the misalignment.
    f.processor.sidechainConnected = true;
    pushDelayedTone(f.processor, watchedPairs, 37.25);

    // The card needs a result from the worker and then a second of editor time, so it takes many
    // ticks.
    ASSERT_TRUE(tickUntil(f, clock, [&] { return showsCard(*f.editor, "Signals Misaligned"); }));
    // The whole card is compared with one built from the watch's present finding, so the numbers
    // in its text are checked as well as its title.
    EXPECT_EQ(*Access::card(*f.editor), misalignedCard(*Access::alignmentWatch(*f.editor).misalignment()));

    f.processor.sidechainConnected = false;
    // One tick is enough: the sidechain card takes the place of the misalignment card without any
    // hold time.
    f.tick();
    EXPECT_EQ(Access::card(*f.editor), sidechainDisconnectedCard());

    f.processor.sidechainConnected = true;
    f.tick();
    EXPECT_FALSE(Access::card(*f.editor).has_value()) << "the misalignment must hold a second again";
    ASSERT_TRUE(tickUntil(f, clock, [&] { return showsCard(*f.editor, "Signals Misaligned"); }));

    f.click(Access::freeze(*f.editor));
    // The freeze ends the live advice at the next tick, although the ring still holds the
    // misaligned pairs.
    f.tick();
    EXPECT_FALSE(Access::card(*f.editor).has_value());
}

TEST(EditorMeasurementAdvice, AnAlignedDeviceShowsNoCard)
{
    EditorFixture f;
    juce::uint32 clock = 0;
    Access::setClock(*f.editor, [&clock] { return clock; });
    f.processor.sidechainConnected = true;
    // The lag equals the delay of the tone pushed below, so every pair the watch sees is aligned.
    setParameter(f.processor, ParameterIds::latencyX, 37.25f);
    pushDelayedTone(f.processor, watchedPairs, 37.25);

    bool cardShown = false;
    tickUntil(f, clock,
              [&]
              {
                  // Remembered across ticks, because a card that appeared briefly and went away
                  // would be missed by a check at the end.
                  cardShown = cardShown || Access::card(*f.editor).has_value();
                  return Access::alignmentWatch(*f.editor).looksTaken() >= 4;
              });
    // The result of tickUntil is not tested above, so this is what fails if the looks never came.
    EXPECT_GE(Access::alignmentWatch(*f.editor).looksTaken(), 4);
    EXPECT_FALSE(cardShown);
}

TEST(LogoMenu, AlignLatencyFirstThenTheArtistThenCompensateFiltersWhenOffered)
{
    struct Case
    {
        // When false, the callback stays empty and the item is shown disabled rather than left
        // out.
        bool alignKnown;
        // Three states: no value leaves the filter item out, false shows it without a tick and
        // true shows it ticked.
        std::optional<bool> compensating;
        std::vector<std::string> items;
        bool alignEnabled;
    };
    const Case cases[] = {
        { false, std::nullopt, { "Align Latency", "Set Artist Name..." }, false },
        { true, std::nullopt, { "Align Latency", "Set Artist Name..." }, true },
        { false, false, { "Align Latency", "Set Artist Name...", "Compensate Filters" }, false },
        { true, true, { "Align Latency", "Set Artist Name...", "Compensate Filters" }, true },
    };
    for (const auto& c : cases)
    {
        // The callbacks do nothing; only the menu's items are examined and none is invoked.
        LogoMenuChoices choices;
        if (c.alignKnown)
            choices.alignLatency = [] {};
        choices.setArtistName = [] {};
        choices.compensatingFilters = c.compensating;
        choices.toggleFilterCompensation = [] {};

        const auto menu = logoMenu(choices);
        std::vector<std::string> names;
        // Collects the texts in menu order, so the comparison at the end also catches a missing,
        // extra or misplaced item.
        juce::PopupMenu::MenuItemIterator items(menu);
        while (items.next())
        {
            const auto& item = items.getItem();
            names.push_back(item.text.toStdString());
            if (item.text == "Align Latency")
            {
                EXPECT_EQ(item.isEnabled, c.alignEnabled);
            }
            if (item.text == "Compensate Filters")
            {
                EXPECT_EQ(item.isTicked, *c.compensating);
            }
        }
        EXPECT_EQ(names, c.items);
    }
}

// The help strip's verdict always speaks of the curve on screen: it goes the moment a refit
// starts, and the one that follows is the judgement of the new curve.
TEST(EditorMeasurementAdvice, TheVerdictLineIsNeverStaleAfterARefitOrAMethodChange)
{
    EditorFixture f;
    juce::uint32 clock = 0;
    freezeADistortedSine(f, clock);

    // Judges anew on each call, so after a refit it gives the line for the new measurement and not
    // a remembered one.
    const auto expectedLine = [&f] { return verdictLine(judgeFrozenCurve(frozenCurveOf(f.processor))); };
    const auto idleText = [&f] { return Access::tooltip(*f.editor).getIdleText(); };

    // The verdict comes some ticks after the freeze; a non-empty idle text is the sign that it has
    // arrived.
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().isNotEmpty(); }));
    const auto meanLine = idleText();
    EXPECT_TRUE(meanLine.startsWith("Static curve")) << meanLine;
    EXPECT_EQ(meanLine, expectedLine());

    setParameter(f.processor, ParameterIds::captureAlgorithm, 0.0f); // ODR
    // The tick that starts the refit must also clear the line. Nothing is pumped before the check,
    // so it cannot pass or fail by the new verdict arriving early.
    f.tick();
    EXPECT_TRUE(idleText().isEmpty()) << "the Mean verdict stayed while ODR refits";
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().isNotEmpty(); }));
    // Makes sure the line that came back describes an ODR fit and is not the Mean line put back.
    EXPECT_EQ(f.processor.publishedMeasurement()->fit.method, EstimationMethod::Odr);
    EXPECT_EQ(idleText(), expectedLine());
    EXPECT_NE(idleText(), meanLine);

    setParameter(f.processor, ParameterIds::smoothing, 1.0f);
    // No tick in between: the line goes on the parameter change itself, before the smoothing has
    // had its rest period.
    EXPECT_TRUE(idleText().isEmpty()) << "the verdict stayed while the smoothing changed";
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().isNotEmpty(); }));
    EXPECT_EQ(f.processor.publishedMeasurement()->fit.smoothing, 1);
    EXPECT_EQ(idleText(), expectedLine());

    f.click(Access::play(*f.editor));
    f.tick();
    EXPECT_TRUE(idleText().isEmpty());
}

// A steady tone is judged as one (its level drift measured) whether or not the curve was
// measured between the filters around it.
TEST(EditorMeasurementAdvice, AFrozenSteadyToneIsCheckedForDriftWithoutFilterCompensation)
{
    EditorFixture f;
    juce::uint32 clock = 0;
    freezeADistortedSine(f, clock);
    ASSERT_TRUE(tickUntil(f, clock, [&] { return Access::tooltip(*f.editor).getIdleText().isNotEmpty(); }));

    const auto curve = frozenCurveOf(f.processor);
    // The test's premise: if the capture were compensated, what follows would prove nothing about
    // the uncompensated case.
    ASSERT_FALSE(curve.measurement->capture->compensated);
    const auto verdict = judgeFrozenCurve(curve);
    ASSERT_TRUE(verdict.judged);
    ASSERT_TRUE(verdict.filters.tone.found);
    // Asks only that a drift was measured, not how large it is.
    EXPECT_TRUE(verdict.device.drift.has_value());
    // The note that no steady tone was found would contradict the tone found above, so it must be
    // missing whatever other notes there are.
    for (const auto& note : verdict.device.notes)
        EXPECT_NE(note.kind, analysis::VerdictNote::Kind::NoSteadyTone);
}

// The ring holds the longest capture: a shorter one leaves the pairs before it to validate the
// clone on, the longest leaves none and nothing is shown.
TEST(EditorMeasurementAdvice, TheCloneIsValidatedOnTheCapturedPairsBeforeTheMeasuredWindow)
{
    struct Case
    {
        float lengthChoice; // the raw choice: 0 is 16k, 3 is 128k
        int pushed;
        double heldOutSeconds; // 0: no validation
    };
    // The material is what the ring holds before the measured window, at most one window long.
    // 20000 - 16384 leaves 3616 pairs, or 0.075 s; 200000 pairs leave more than enough, so the
    // limit of 16384 applies, or 0.341 s.
    const Case cases[] = {
        { 0.0f, 20000, (20000.0 - 16384.0) / 48000.0 }, // 16k after 20000 pairs
        { 0.0f, 200000, 16384.0 / 48000.0 },            // 16k: as long as the window
        { 3.0f, kLongestCaptureSamples + 1000, 0.0 }, // 128k: the ring holds no more
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pushed);
        // A new fixture for each case, so the ring and its running total start empty and no pairs
        // from an earlier case can serve as held-out material.
        EditorFixture f;
        juce::uint32 clock = 0;
        Access::setClock(*f.editor, [&clock] { return clock; });
        f.processor.setRateAndBufferSizeDetails(48000.0, 512); // the seconds of material need the rate
        setParameter(f.processor, ParameterIds::captureLength, c.lengthChoice);
        pushDistortedSine(f.processor, c.pushed);
        f.click(Access::freeze(*f.editor));
        const auto idleText = [&f] { return Access::tooltip(*f.editor).getIdleText(); };
        // The longest capture's refit and verdict take a while under the sanitizers: a longer
        // wait, which ends as soon as the verdict shows.
        ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().isNotEmpty(); }, 4000));

        const auto verdict = judgeFrozenCurve(frozenCurveOf(f.processor));
        // An exact comparison works here because 0.0 is a marker written in the table, not a
        // computed result.
        if (c.heldOutSeconds == 0.0)
        {
            EXPECT_FALSE(verdict.device.validation.has_value());
            EXPECT_FALSE(idleText().contains("ESR")) << idleText();
            continue;
        }
        ASSERT_TRUE(verdict.device.validation.has_value());
        EXPECT_EQ(verdict.device.validation->material, analysis::ValidationMaterial::heldOutTake);
        // A millisecond is 48 pairs at this rate, so the tolerance still tells the cases apart.
        EXPECT_NEAR(verdict.device.validation->seconds, c.heldOutSeconds, 1e-3);
        // The pushed signal is a pure tanh of X with no memory, so a curve fitted on one stretch
        // reproduces another almost exactly.
        EXPECT_LT(verdict.device.validation->esr, 1e-3);
        EXPECT_TRUE(idleText().endsWith(" s held out: great")) << idleText();
        EXPECT_TRUE(verdict.device.isStatic);
    }
}

TEST(VerdictLine, SaysStaticOrWhyNotThenTheErrorTheRangeTheBetterMethodAndTheFilters)
{
    using Reason = analysis::VerdictReason;
    const auto verdictWith = [](std::vector<Reason> reasons, std::optional<EstimationMethod> better)
    {
        FrozenCurveVerdict v;
        v.judged = true;
        // Must be read before the next line moves the reasons away. No reasons means a static
        // curve.
        v.device.isStatic = reasons.empty();
        v.device.reasons = std::move(reasons);
        // Chosen to show the rounding: -48.25 appears as -48.2, and the covered range of -0.984 to
        // 1.0 as -0.98 to 1.00.
        v.device.reproductionErrorDb = -48.25;
        v.device.otherMethodErrorDb = -61.0;
        v.device.betterMethod = better;
        v.covered = { -0.984, 1.0 };
        v.sampleRate = 48000.0;
        return v;
    };
    const auto withFilters = [](FrozenCurveVerdict v, bool compensated, double cornerHz)
    {
        // All three flags are set because the line names a filter only when one was sought,
        // explains the signal and is worth compensating.
        v.filters.estimated = v.filters.explained = v.filters.compensate = true;
        v.filters.tone.omega = 2.0 * M_PI * 110.0 / 48000.0;
        // The corner is stored in radians per sample, so the line must turn it back into hertz
        // with the verdict's sample rate. 50 Hz prints as 50, and 4.04 Hz as 4.0.
        v.filters.after.b = 2.0 * M_PI * cornerHz / 48000.0;
        v.filtersCompensated = compensated;
        return v;
    };
    const auto validated = [](FrozenCurveVerdict v, double esr)
    {
        // Only the error and the length of the material are set; the word at the end of the line
        // follows from the error: 0.00041 reads great and 0.31 reads poor.
        analysis::CloneValidation validation;
        validation.esr = esr;
        validation.seconds = 1.6;
        v.device.validation = validation;
        return v;
    };
    auto noFiltersFound = verdictWith({}, std::nullopt);
    // Sought and explained, yet nothing to compensate: that is what earns the words about no
    // filters. In the plain verdict none of the flags is set, and the line says nothing about
    // filters.
    noFiltersFound.filters.estimated = noFiltersFound.filters.explained = true;
    // Left as constructed, without `judged`, which must give an empty line rather than one full of
    // zeros.
    FrozenCurveVerdict notJudged;

    struct Case
    {
        FrozenCurveVerdict verdict;
        const char* line;
    };
    // When there are several reasons only the first is named: the case with Reproduction and Drift
    // never mentions the drift. A better method comes with its own error in brackets, and a drift
    // of 0.032 is written as 3.2 %.
    const Case cases[] = {
        { notJudged, "" },
        { verdictWith({}, std::nullopt), "Static curve \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00" },
        { noFiltersFound, "Static curve \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 no filters" },
        { verdictWith({ { Reason::Kind::Hysteresis, 0.0342, 0.5, 0.02 } }, EstimationMethod::Odr),
          "Not static: hysteresis 0.034 \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 ODR fits better "
          "(-61.0 dB)" },
        { verdictWith({ { Reason::Kind::Reproduction, -21.0, 0.0, -30.0 }, { Reason::Kind::Drift, 0.03, 0.0, 0.01 } },
                      std::nullopt),
          "Not static: no curve reproduces it \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00" },
        { verdictWith({ { Reason::Kind::Drift, 0.032, 0.0, 0.01 } }, EstimationMethod::Mean),
          "Not static: level drifts 3.2 % \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 Mean fits "
          "better (-61.0 dB)" },
        { verdictWith({ { Reason::Kind::NoisyReturn, 21.04, 0.0, 30.0 } }, std::nullopt),
          "Not static: return only 21.0 dB above its noise \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00" },
        { validated(verdictWith({}, std::nullopt), 0.00041),
          "Static curve \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 ESR 0.0004 on 1.6 s held out: "
          "great" },
        { validated(verdictWith({ { Reason::Kind::CloneUnlike, 0.31, 1.6, 0.1 } }, std::nullopt), 0.31),
          "Not static: its clone sounds unlike it \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 "
          "ESR 0.3100 on 1.6 s held out: poor" },
        { withFilters(verdictWith({}, std::nullopt), false, 50.0),
          "Static curve \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 high-pass 50 Hz after" },
        { withFilters(verdictWith({}, std::nullopt), true, 4.04),
          "Static curve \xc2\xb7 error -48.2 dB \xc2\xb7 input -0.98 to 1.00 \xc2\xb7 high-pass 4.0 Hz after, "
          "compensated" },
    };
    // The expected texts hold the middle dot as its two UTF-8 bytes, so they have to be decoded as
    // UTF-8 before comparing.
    for (const auto& c : cases)
        EXPECT_EQ(verdictLine(c.verdict), juce::String::fromUTF8(c.line));
}

TEST(EditorMeasurementAdvice, ACardThatReappearsIsCentredOnThePlotAsItIsNow)
{
    EditorFixture f;
    f.processor.sidechainConnected = false;
    f.tick();
    // The card has to be shown once at the original size, so that there is an old position it
    // could wrongly return to.
    ASSERT_EQ(Access::card(*f.editor), sidechainDisconnectedCard());
    f.processor.sidechainConnected = true;
    f.tick();
    ASSERT_FALSE(Access::card(*f.editor).has_value());

    // The window changes size while the card is hidden, so the new position must be worked out
    // when it appears again.
    f.editor->setSize(900, 700);
    f.processor.sidechainConnected = false;
    f.tick();
    const auto plot = Access::visualizer(*f.editor).getBounds();
    const auto card = Access::warning(*f.editor).getBounds();
    EXPECT_EQ(card.getCentreX(), plot.getCentreX());
    // One pixel of slack, because centring in whole pixels cannot be exact when the heights differ
    // by an odd number.
    EXPECT_NEAR(card.getCentreY(), plot.getCentreY(), 1);
}

// A freeze at the end of the probe, Compensate Filters off: the tone alone does not explain the
// tone stack after the curve, yet the band section the history held does, so the logo menu offers
// compensation, which then measures the curve between the filters over the band.
TEST(EditorMeasurementAdvice, TheProbesBandSectionOffersFilterCompensationTheToneCannotExplain)
{
    EditorFixture f;
    juce::uint32 clock = 0;
    Access::setClock(*f.editor, [&clock] { return clock; });
    setParameter(f.processor, ParameterIds::captureLength, 2.0f);
    // The lag matches the delay the gear adds, so the freeze measures aligned pairs.
    setParameter(f.processor, ParameterIds::latencyX, ProbeThroughGear::delay);
    ProbeThroughGear().playInto(f.processor);
    f.click(Access::freeze(*f.editor));
    const auto idleText = [&f] { return Access::tooltip(*f.editor).getIdleText(); };
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().isNotEmpty(); }, 4000));

    const auto offered = judgeFrozenCurve(frozenCurveOf(f.processor));
    // Two separate grounds for offering compensation are told apart here: the tone's filter model
    // does not ask for it, but the held band section does, and that alone must be enough for the
    // menu.
    EXPECT_FALSE(offered.filters.compensate) << "the tone's model leaves the harmonics' phases unexplained";
    EXPECT_TRUE(offered.bandSectionHeld);
    EXPECT_TRUE(Access::offersFilterCompensation(*f.editor));
    // While compensation is off, the line must not claim anything about filters.
    EXPECT_FALSE(idleText().contains("filters")) << idleText();

    // Switching it on measures the curve again. The line before it was just shown not to mention
    // filters, so the wait can end only on the new verdict.
    Access::toggleFilterCompensation(*f.editor);
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().contains("filters over the band, compensated"); }, 4000))
        << idleText();
    // Still offered once it is on, as the menu is also where it is switched off.
    EXPECT_TRUE(Access::offersFilterCompensation(*f.editor));
}

// A freeze of a take (plucked notes through a valve behind a DC blocker): no steady tone, so the
// menu offers compensation, which seeks the coupling filters on the take and measures between them.
TEST(EditorMeasurementAdvice, ATakeOffersFilterCompensationFoundOnTheTake)
{
    EditorFixture f;
    juce::uint32 clock = 0;
    Access::setClock(*f.editor, [&clock] { return clock; });
    setParameter(f.processor, ParameterIds::captureLength, 2.0f);
    const auto notes = chains::pluckedNotes(ProbeThroughGear::rate, 4.0, chains::musicalPartials());
    chains::Chain dcBlocker;
    dcBlocker.after = { { 1, 7.6 } };
    dcBlocker.antiAlias = false;
    // The notes themselves go in beside what the chain makes of them; passing their size keeps the
    // two the same length.
    ProbeThroughGear::play(f.processor, notes,
                           chains::play(notes, chains::staticCurve(chains::tubeLike), dcBlocker, ProbeThroughGear::rate,
                                        notes.size()));
    f.click(Access::freeze(*f.editor));
    const auto idleText = [&f] { return Access::tooltip(*f.editor).getIdleText(); };
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().isNotEmpty(); }, 4000));
    // Here the offer comes before any filter is known: they are sought only after the toggle
    // below.
    EXPECT_TRUE(Access::offersFilterCompensation(*f.editor));

    Access::toggleFilterCompensation(*f.editor);
    // The search on the take needs longer, hence twice the ticks. The wait ends as soon as the
    // text appears; only a failure uses them all.
    ASSERT_TRUE(tickUntil(f, clock, [&] { return idleText().contains("filters on the take, compensated"); }, 8000))
        << idleText();
    // Measured between the filters, what remains must be judged a static curve.
    EXPECT_TRUE(idleText().startsWith("Static curve")) << idleText();
}
