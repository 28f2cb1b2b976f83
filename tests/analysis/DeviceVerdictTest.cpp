// SPDX-License-Identifier: GPL-3.0-or-later
// The verdict on a device from plain findings: each limit crossed gives its reason.
#include "analysis/DeviceVerdict.h"
#include "ProbeReturns.h"
#include "analysis/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace
{
using analysis::ProbeAlignment;
using Reason = analysis::VerdictReason::Kind;
using Note = analysis::VerdictNote::Kind;

// Feeds hand-made findings to analysis::assessDevice() and checks the reasons, notes and numbers
// it returns. Each scenario starts from staticDevice(), which crosses no limit, and is then
// changed in chosen places, so what the verdict reports can be traced to those changes.
// Scenario::judge() looks for the steady tone and passes the recording on if there is one. The
// parameterised test covers the reasons, and the tests after it cover the details, the better
// method and the notes.
constexpr double rate = 8000.0;
constexpr size_t captureLength = 8000; // 20 periods of 400 samples
constexpr double period = 400.0;

// Built on first use and then shared, so the segment positions used to alter a recording are those
// of the probe stored in it.
const analysis::Probe& probe()
{
    static const analysis::Probe p(rate);
    return p;
}

// The prepared capture, the fits and the recording the capture was taken from.
struct Scenario
{
    analysis::PreparedCapture capture; // nothing compensated; the filters hold the tone X holds, if any
    analysis::MethodComparison fits;
    std::optional<ProbeAlignment> recording;

    // The tone is looked for on every call, after the test has changed the capture, so it cannot
    // be stale. Without a recording the assessment gets a null pointer, which leads to the
    // NotTheProbe note.
    analysis::DeviceVerdict judge()
    {
        capture.filters.tone = analysis::findSteadyTone(capture.x);
        return analysis::assessDevice(capture, fits, recording ? &*recording : nullptr);
    }
};

// A static device measured well: a sine through y = x, the identity curve, good reproduction.
Scenario staticDevice()
{
    Scenario s;
    // 8000 samples at a period of 400 make 20 whole periods, so the sine passes each input value
    // both rising and falling, as a loop measurement needs.
    s.capture.x = analysis_test::sine(captureLength, period);
    s.capture.y = s.capture.x;
    s.capture.peakX = 1.0;
    s.capture.peakY = 1.0;
    // Two entries are enough for the identity, since a table is read along straight lines between
    // its entries.
    s.fits.fit.estimate.smoothedTable = { -1.0, 1.0 };
    s.fits.fit.method = EstimationMethod::Mean;
    // The other method is 10 dB worse here, so no better method is reported unless a test changes
    // these numbers.
    s.fits.reproductionErrorDb = -80.0;
    s.fits.otherErrorDb = -70.0;
    return s;
}

// The probe played through y = x, aligned, with the marker found where it belongs.
ProbeAlignment probeRecording()
{
    // Input and return are equal, so every level segment lies on the identity curve of
    // staticDevice() until a case scales part of y.
    ProbeAlignment recording;
    recording.probe = probe();
    recording.x = probe().generate();
    recording.y = recording.x;
    recording.source = analysis::LatencySource::Marker;
    recording.marker.found = true;
    recording.marker.strength = 1.0;
    return recording;
}

// One change to a static device and the verdict expected from it. The reasons are compared as an
// ordered list, and the amount is looked at only when that list is not empty.
struct Case
{
    // Also becomes the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::function<void(Scenario&)> change;
    std::vector<Reason> reasons;
    double amount; // of the first reason
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// failures then show the name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The first entry changes nothing and proves the baseline clean of reasons. The reproduction
// entries pin the limit: an error of -25 dB crosses it, exactly -30 dB does not.
const Case cases[] = {
    { "static", [](Scenario&) {}, {}, 0.0 },
    { "hysteresis",
      [](Scenario& s)
      {
          // The output leads by a quarter period's 0.05: a loop 0.1 wide at x = 0.
          for (size_t n = 0; n < captureLength; ++n)
              s.capture.y[n] += 0.05 * std::cos(2.0 * M_PI * static_cast<double>(n) / period);
      },
      { Reason::Hysteresis },
      0.1 },
    { "reproduction",
      [](Scenario& s)
      {
          s.fits.reproductionErrorDb = -25.0;
          s.fits.otherErrorDb = -20.0;
      },
      { Reason::Reproduction },
      -25.0 },
    { "reproductionAtTheLimit", [](Scenario& s) { s.fits.reproductionErrorDb = -30.0; }, {}, 0.0 },
    { "reproductionNotANumber",
      [](Scenario& s)
      {
          // Comparisons with NaN are false, so a plain "error above limit" would let this pass as
          // good; the case demands a reason all the same.
          s.fits.reproductionErrorDb = std::nan("");
          s.fits.otherErrorDb = std::nan("");
      },
      { Reason::Reproduction },
      std::nan("") },
    { "drift",
      [](Scenario& s)
      {
          // The gain rises by 5 % over the capture: 3.6 % between its first and last quarters.
          for (size_t n = 0; n < captureLength; ++n)
              s.capture.y[n] *= 1.0 + 0.05 * static_cast<double>(n) / static_cast<double>(captureLength);
      },
      { Reason::Drift },
      0.0357 },
    { "echo",
      [](Scenario& s)
      {
          s.recording = probeRecording();
          s.recording->marker.echoStrength = 0.3;
          s.recording->marker.echoDelay = 600.0;
      },
      { Reason::Echo },
      0.3 },
    { "levelDependence",
      [](Scenario& s)
      {
          // The quietest segment comes back at 0.9 of what the curve says: misfit 0.1 / 0.9.
          s.recording = probeRecording();
          // Only y is scaled, and only within the quietest segment, so the louder ones still agree
          // with the curve and the misfit is due to level alone.
          s.capture.peakX = s.capture.peakY = analysis::probePeak;
          const auto& quietest = probe().layout().levels[0];
          for (size_t i = quietest.start; i < quietest.start + quietest.length; ++i)
              s.recording->y[i] *= 0.9;
      },
      { Reason::LevelDependence },
      0.1 / 0.9 },
    { "everything",
      [](Scenario& s)
      {
          // All five findings at once fix the order of the reasons. Echo comes first, so the
          // amount expected is its strength of 0.5.
          s.recording = probeRecording();
          s.capture.peakX = s.capture.peakY = analysis::probePeak;
          s.recording->marker.echoStrength = 0.5;
          const auto& layout = probe().layout();
          for (size_t i = 0; i < layout.levels[0].length; ++i)
              s.recording->y[layout.levels[0].start + i] *= 0.9;
          // With a recording present the drift has to come from the probe's full-level tone: the
          // capture's own gain is left constant here, yet Drift is expected.
          const auto& tone = layout.fullLevel;
          for (size_t i = 0; i < tone.length; ++i)
              s.recording->y[tone.start + i] *= 1.0 + 0.1 * static_cast<double>(i) / static_cast<double>(tone.length);
          for (size_t n = 0; n < captureLength; ++n)
              s.capture.y[n] += 0.05 * std::cos(2.0 * M_PI * static_cast<double>(n) / period);
          s.fits.reproductionErrorDb = -10.0;
          s.fits.otherErrorDb = -10.0;
      },
      { Reason::Echo, Reason::Hysteresis, Reason::LevelDependence, Reason::Reproduction, Reason::Drift },
      0.5 },
};

// An empty fixture that ties the cases to the test body. It shares its name with
// analysis::DeviceVerdict, so the result type has to be written with its namespace in this file.
class DeviceVerdict : public testing::TestWithParam<Case>
{
};

TEST_P(DeviceVerdict, EachLimitCrossedGivesItsReason)
{
    const auto& c = GetParam();
    auto scenario = staticDevice();
    c.change(scenario);
    const auto verdict = scenario.judge();

    std::vector<Reason> kinds;
    for (const auto& reason : verdict.reasons)
        kinds.push_back(reason.kind);
    // The whole list is compared, so a surplus reason fails as surely as a missing one.
    EXPECT_EQ(kinds, c.reasons);
    EXPECT_EQ(verdict.isStatic, c.reasons.empty());
    if (!verdict.reasons.empty())
    {
        const auto& first = verdict.reasons.front();
        // NaN is not near anything, itself included, so it needs a check of its own.
        if (std::isnan(c.amount))
            EXPECT_TRUE(std::isnan(first.amount));
        else
            EXPECT_NEAR(first.amount, c.amount, 0.002);
        // Checks that the limit was filled in. The reproduction limit is in dB and negative, hence
        // the floor of -100; the other limits are positive.
        EXPECT_GT(first.limit, first.kind == Reason::Reproduction ? -100.0 : 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Findings, DeviceVerdict, testing::ValuesIn(cases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DeviceVerdictDetails, EchoAndLevelsCarryTheNumbersTheirSentencesNeed)
{
    auto echo = staticDevice();
    echo.recording = probeRecording();
    echo.recording->marker.echoStrength = 0.3;
    echo.recording->marker.echoDelay = 600.0;
    const auto echoVerdict = echo.judge();
    ASSERT_EQ(echoVerdict.reasons.size(), 1u);
    // 600 samples at 8000 per second are 0.075 s.
    EXPECT_DOUBLE_EQ(echoVerdict.reasons[0].at, 600.0 / rate); // seconds after the first copy
    EXPECT_EQ(echoVerdict.reasons[0].limit, analysis::VerdictLimits::echo);

    ASSERT_EQ(echoVerdict.levels.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(echoVerdict.levels[i].present);
        EXPECT_EQ(echoVerdict.levels[i].levelDb, probe().layout().levels[i].levelDb);
    }
    // The drift is reported even when it gives no reason; with y equal to x it is zero but for
    // rounding.
    ASSERT_TRUE(echoVerdict.drift.has_value());
    EXPECT_LT(*echoVerdict.drift, 1e-9);
}

TEST(DeviceVerdictDetails, TheOtherMethodIsNamedWhenItIsMarkedlyBetter)
{
    // Both methods take a turn as the chosen one, so the suggestion has to work in either
    // direction.
    for (const auto method : { EstimationMethod::Mean, EstimationMethod::Odr })
    {
        auto s = staticDevice();
        s.fits.fit.method = method;
        s.fits.otherErrorDb = -95.0; // 15 dB better than -80
        const auto verdict = s.judge();
        ASSERT_TRUE(verdict.betterMethod.has_value());
        EXPECT_EQ(*verdict.betterMethod, otherMethod(method));
        // A better method is advice on the fit and does not count against the device.
        EXPECT_TRUE(verdict.isStatic);

        s.fits.otherErrorDb = -85.0; // only 5 dB better
        EXPECT_FALSE(s.judge().betterMethod.has_value());
    }
}

TEST(DeviceVerdictDetails, NotesSayWhatCouldNotBeChecked)
{
    // Keeps the order of the notes, which the comparisons below rely on.
    const auto kindsOf = [](const analysis::DeviceVerdict& verdict)
    {
        std::vector<Note> kinds;
        for (const auto& note : verdict.notes)
            kinds.push_back(note.kind);
        return kinds;
    };

    auto plain = staticDevice();
    EXPECT_EQ(kindsOf(plain.judge()), std::vector<Note> { Note::NotTheProbe });

    // A single pass from -1 to 1 has no falling branch, so there is no loop whose width could be
    // measured.
    auto rising = staticDevice();
    for (size_t n = 0; n < captureLength; ++n)
        rising.capture.x[n] = rising.capture.y[n] = -1.0 + 2.0 * static_cast<double>(n) / (captureLength - 1);
    // A ramp is no steady tone: its level cannot drift.
    EXPECT_EQ(kindsOf(rising.judge()),
              (std::vector<Note> { Note::HysteresisNotMeasured, Note::NoSteadyTone, Note::NotTheProbe }));

    // A return that stops before the probe's level segments, whose markers disagree.
    auto cut = staticDevice();
    cut.recording = probeRecording();
    // Cutting at the start of the first level segment removes all three. Both sides are cut alike
    // so that they stay paired.
    cut.recording->x.resize(probe().layout().levels[0].start);
    cut.recording->y.resize(probe().layout().levels[0].start);
    cut.recording->marker.bothFound = true;
    cut.recording->marker.delay = 10.0;
    cut.recording->marker.otherDelay = 11.0;
    const auto verdict = cut.judge();
    EXPECT_EQ(kindsOf(verdict), (std::vector<Note> { Note::LevelSegmentMissing, Note::LevelSegmentMissing,
                                                     Note::LevelSegmentMissing, Note::MarkersDisagree }));
    // The missing segments are reported in layout order, so the first note carries the level of
    // the first segment.
    EXPECT_EQ(verdict.notes[0].levelDb, -18.0);
    EXPECT_EQ(verdict.notes[3].delay, 10.0);
    EXPECT_EQ(verdict.notes[3].otherDelay, 11.0);
    EXPECT_FALSE(verdict.levelDependence.has_value());

    // Nothing captured at all: nothing to measure, and no failure.
    auto empty = staticDevice();
    empty.capture.x.clear();
    empty.capture.y.clear();
    const auto emptyVerdict = empty.judge();
    EXPECT_EQ(kindsOf(emptyVerdict),
              (std::vector<Note> { Note::HysteresisNotMeasured, Note::NoSteadyTone, Note::NotTheProbe }));
    // Absent, not zero: a value of zero would claim that a measurement had been made.
    EXPECT_FALSE(emptyVerdict.drift.has_value());
    EXPECT_FALSE(emptyVerdict.hysteresis.has_value());
}
} // namespace
