// SPDX-License-Identifier: GPL-3.0-or-later
// A recording made ready for measuring: moved by the marker's delay, or cut to a common length;
// what goes wrong comes back as data.
#include "analysis/ProbeAlignment.h"
#include "ProbeReturns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using analysis::AlignmentError;
using analysis::AlignmentWarning;
using analysis::LatencyRequest;
using analysis::LatencySource;
using analysis::Probe;

// Low enough to keep the probe short in samples; it also turns seconds into samples below, where a
// delay of -rate means one second early.
constexpr double rate = 8000.0;

// A memoryless curve: it bends levels (0.5 becomes about 0.76) but keeps signs and moves nothing
// in time, so the delay set by a test stays the delay to be found.
double softClip(double x)
{
    return std::tanh(2.0 * x);
}

const Probe& probe()
{
    // Built on first use and then shared by the tests, so the returned reference stays valid for
    // the rest of the run.
    static const Probe p(rate);
    return p;
}

const std::vector<double>& probeSamples()
{
    // Callers take begin() in separate calls and pair the iterators, which works only because each
    // call returns this one vector and not a fresh copy.
    static const auto samples = probe().generate();
    return samples;
}

// With the default 4000 extra samples a late return still holds the probe's end. A negative extra
// cuts the return short; the sum is taken in signed arithmetic for that, and must not fall below
// zero.
std::vector<double> returnOf(double delay, long extra = 4000)
{
    return analysis_test::probeReturn(probe(), delay, softClip,
                                      static_cast<size_t>(static_cast<long>(probe().length()) + extra));
}

TEST(ProbeAlignment, MovesYByTheWholeSamplesOfTheMarkersDelay)
{
    // The shift is the whole part and residualDelay the rest: 100.25 gives 100 and 0.25, while
    // -50.5 goes down to -51 and leaves +0.5. An early Y has no partners for X's first 51 samples,
    // so probeOffset skips them.
    const struct
    {
        const char* name;
        double delay;
        std::ptrdiff_t shift;
        size_t probeOffset;
    } cases[] = {
        { "late", 100.25, 100, 0 },
        { "early", -50.5, -51, 51 },
        // The 0.01 latency steps would hold the fraction as a whole sample: Y moves by it.
        { "just short of a whole sample", 99.998, 100, 0 },
    };
    for (const auto& c : cases)
    {
        const auto y = returnOf(c.delay);
        const auto a = analysis::alignRecording(probeSamples(), y, probe(), LatencyRequest::Unset);
        // Stops here on an error, since front() further down needs recordings that are not empty.
        ASSERT_EQ(a.error, AlignmentError::None) << c.name;
        EXPECT_TRUE(a.warnings.empty()) << c.name;
        EXPECT_EQ(a.source, LatencySource::Marker) << c.name;
        ASSERT_TRUE(a.marker.found) << c.name;
        EXPECT_EQ(a.shift, c.shift) << c.name;
        // The marker's delay is measured through the curve, so it is compared within 0.02 samples;
        // for 99.998 the residual is about -0.002.
        EXPECT_NEAR(a.residualDelay, c.delay - static_cast<double>(c.shift), 0.02) << c.name;
        EXPECT_EQ(a.probeOffset, c.probeOffset) << c.name;
        ASSERT_EQ(a.x.size(), probe().length() - c.probeOffset) << c.name;
        ASSERT_EQ(a.y.size(), a.x.size()) << c.name;
        EXPECT_EQ(a.x.front(), probeSamples()[c.probeOffset]) << c.name;
        // X's sample i pairs with Y's sample i + shift. The early case starts at Y's index 51 - 51
        // = 0, the late one at 0 + 100.
        EXPECT_EQ(a.y.front(), y[static_cast<size_t>(static_cast<std::ptrdiff_t>(c.probeOffset) + c.shift)]) << c.name;
    }
}

TEST(ProbeAlignment, ProblemsComeBackAsData)
{
    // X cut right after marker A, the shortest recording that is still recognised as the probe.
    const auto headOnly =
        std::vector<double>(probeSamples().begin(), probeSamples().begin() + static_cast<long>(probe().headFrames()));
    const struct
    {
        const char* name;
        std::vector<double> x, y;
        AlignmentError error;
    } cases[] = {
        { "no marker in Y", probeSamples(), analysis_test::sine(probe().length(), 72.7, 0.5),
          AlignmentError::MarkersNotFound },
        { "silent Y", probeSamples(), std::vector<double>(probe().length(), 0.0), AlignmentError::MarkersNotFound },
        // Y started a second early: its probe samples come before the little X holds.
        { "Y entirely before X", headOnly, returnOf(-rate, 0), AlignmentError::ReturnEndsBeforeProbe },
    };
    // The error is read from the result, with no exception expected, so one loop serves all three
    // cases.
    for (const auto& c : cases)
        EXPECT_EQ(analysis::alignRecording(c.x, c.y, probe(), LatencyRequest::Unset).error, c.error) << c.name;
}

TEST(ProbeAlignment, AShortReturnIsWarnedAboutWithTheMissingSamples)
{
    // Y holds the probe's samples up to 10300 + 300 (its delay) samples before the probe's end.
    const auto a = analysis::alignRecording(probeSamples(), returnOf(300.5, -10300), probe(), LatencyRequest::Unset);
    ASSERT_EQ(a.error, AlignmentError::None);
    // The delay of 300.5 splits into a shift of 300 and half a sample; only the whole part counts
    // towards the missing samples.
    EXPECT_EQ(a.shift, 300);
    ASSERT_EQ(a.warnings.size(), 1u);
    EXPECT_EQ(a.warnings[0].kind, AlignmentWarning::Kind::ReturnEndsEarly);
    EXPECT_EQ(a.warnings[0].missing, 10600u);
    // X loses the same 10600 samples at its end, so that each remaining sample keeps its partner
    // in Y.
    EXPECT_EQ(a.x.size(), probe().length() - 10600);
}

// The probe's markers win over latencies of the caller's own or a detection; a recording that
// is not the probe is cut to the common length, or moved by a delay known for it.
TEST(ProbeAlignment, WithoutTheMarkerXAndYAreCutToTheirCommonLength)
{
    // This Y is 4000 samples longer than X and 12.5 late, so cutting and moving give results that
    // can be told apart.
    const auto y = returnOf(12.5);
    const struct
    {
        const char* name;
        std::optional<Probe> probe;
        LatencyRequest request;
        LatencySource source;
    } cases[] = {
        { "not the probe", std::nullopt, LatencyRequest::Unset, LatencySource::Options },
    };
    // Given and Automatic must not change the outcome: the source stays Marker, and 12.5 gives a
    // shift of 12.
    for (const auto request : { LatencyRequest::Given, LatencyRequest::Automatic })
    {
        const auto a = analysis::alignRecording(probeSamples(), y, probe(), request);
        ASSERT_EQ(a.error, AlignmentError::None);
        EXPECT_EQ(a.source, LatencySource::Marker);
        EXPECT_EQ(a.shift, 12);
    }
    // No probe is passed, so the delay can come only from the KnownDelay, and its own source is
    // handed through to the result.
    const auto known = analysis::alignRecording(probeSamples(), y, std::nullopt, LatencyRequest::Unset,
                                                analysis::KnownDelay { 12.5, LatencySource::Correlation });
    ASSERT_EQ(known.error, AlignmentError::None);
    EXPECT_EQ(known.source, LatencySource::Correlation);
    EXPECT_EQ(known.shift, 12);
    // A known delay is split, not measured: 12.5 - 12 is exactly 0.5, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(known.residualDelay, 0.5);
    for (const auto& c : cases)
    {
        const auto a = analysis::alignRecording(probeSamples(), y, c.probe, c.request);
        ASSERT_EQ(a.error, AlignmentError::None) << c.name;
        EXPECT_EQ(a.source, c.source) << c.name;
        // With neither a marker nor a known delay nothing is moved, and the 12.5 samples of lag
        // stay in the pairs.
        EXPECT_EQ(a.shift, 0) << c.name;
        EXPECT_EQ(a.marker.found, c.probe.has_value()) << c.name;
        ASSERT_EQ(a.warnings.size(), 1u) << c.name;
        EXPECT_EQ(a.warnings[0].kind, AlignmentWarning::Kind::LengthsDiffer) << c.name;
        EXPECT_EQ(a.warnings[0].lengthX, probe().length()) << c.name;
        EXPECT_EQ(a.warnings[0].lengthY, y.size()) << c.name;
        // The shorter of the two lengths is kept, here X's, and Y loses its 4000 extra samples at
        // the end.
        EXPECT_EQ(a.warnings[0].kept, probe().length()) << c.name;
        EXPECT_EQ(a.x.size(), probe().length()) << c.name;
        EXPECT_EQ(a.y.size(), probe().length()) << c.name;
    }
    // Equal lengths need no cut, so there is no LengthsDiffer warning and Y comes back unchanged.
    const auto same = analysis::alignRecording({ 1.0, 2.0 }, { 3.0, 4.0 }, std::nullopt, LatencyRequest::Unset);
    EXPECT_TRUE(same.warnings.empty());
    EXPECT_EQ(same.y, (std::vector<double> { 3.0, 4.0 }));
}
} // namespace
