// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessagePump.h"
#include "analysis/MeasurementPipeline.h"
#include "estimation/ScaledSamples.h"
#include "estimation/TableSmoothing.h"
#include "estimation/TransferEstimator.h"
#include "presets/PresetCodec.h"
#include "analysis/CaptureAlignment.h"
#include "processor/PluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1. A smoothing of 20 on the range 1 to 100 becomes 19 / 99, about 0.19.
void setParameter(PluginAudioProcessor& p, const char* id, float denormalised)
{
    auto* parameter = p.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(denormalised));
}

// A 441 Hz sine at 48 kHz through a device, pushed as the audio thread would.
void pushDevice(PluginAudioProcessor& p, int pairs, double (*device)(double))
{
    std::vector<double> x(static_cast<size_t>(pairs)), y(static_cast<size_t>(pairs));
    for (int i = 0; i < pairs; ++i)
    {
        x[static_cast<size_t>(i)] = std::sin(2.0 * M_PI * 441.0 * i / 48000.0);
        y[static_cast<size_t>(i)] = device(x[static_cast<size_t>(i)]);
    }
    // Pushes blocks of 512 pairs, with the last one cut to what remains: 70000 pairs make 136 full
    // blocks and one of 368.
    for (int done = 0; done < pairs; done += 512)
        p.captureBuffer.push(x.data() + done, y.data() + done, std::min(512, pairs - done));
}

double softClip(double x)
{
    return std::tanh(2.0 * x);
}
// Flat above 0.5, where softClip reaches about 0.96 at full scale, so a table shows which of the
// two devices it was fitted to.
double hardClip(double x)
{
    return std::clamp(x, -0.5, 0.5);
}

std::vector<double> tableOf(const PluginAudioProcessor& p)
{
    std::vector<double> t(16384);
    for (int i = 0; i < 16384; ++i)
        t[static_cast<size_t>(i)] = p.transferFunction.getValue(i);
    return t;
}

// Taken from a new instance, so the tests compare with the curve a processor starts with.
std::vector<double> identity()
{
    PluginAudioProcessor fresh;
    return tableOf(fresh);
}

// The table a refit of the current snapshot must publish, computed directly.
std::vector<double> expectedTable(const std::vector<double>& x, const std::vector<double>& y, int length, double latX,
                                  double latY, int smoothing, EstimationMethod method)
{
    // The result is dereferenced unchecked, so callers must pass a capture that can be aligned;
    // silent or too short ones do not belong here.
    const auto aligned = analysis::alignCapture(x, y, length, latX, latY);
    return estimateTransferFunction(aligned->x, aligned->y, smoothing, method).smoothedTable;
}

// 131072 pairs is the longest capture length, "128k", whatever length the test selects.
struct Snapshot
{
    std::vector<double> x = std::vector<double>(131072), y = std::vector<double>(131072);
};

// Call this after the last push and before the capture, so that it sees the same pairs as the
// processor's own snapshot.
Snapshot ringContents(PluginAudioProcessor& p)
{
    Snapshot s;
    p.captureBuffer.readLatest(s.x.data(), s.y.data(), 131072);
    return s;
}

// The callback keeps a pointer to this counter, so the counter must not be moved or copied in its
// place while notifications can arrive. Attaching replaces any earlier callback.
struct NotificationCounter
{
    int count = 0;
    void attach(PluginAudioProcessor& p)
    {
        p.onTransferFunctionChanged = [this] { ++count; };
    }
};

// Results are delivered through the message queue, so messages must be pumped; just sleeping would
// not publish anything. Both flags are checked because a queued request starts another fit after
// the running one. The result is false when this did not happen in time.
bool settle(PluginAudioProcessor& p)
{
    return pumpMessagesUntil([&] { return !p.isRefitRunning() && !p.isRefitQueued(); });
}
} // namespace

TEST(Refit, DoesNothingBeforeTheFirstCapture)
{
    PluginAudioProcessor p;
    p.refitTransferFunction();
    EXPECT_FALSE(p.isRefitRunning());
    EXPECT_FALSE(p.isRefitQueued());
    EXPECT_EQ(tableOf(p), identity());
}

TEST(Refit, CaptureCompletenessFollowsTheSelectedLength)
{
    PluginAudioProcessor p;
    pushDevice(p, 16384, softClip);
    // 16384 pairs are enough for "16k" only, so completeness changes with the parameter although
    // the ring does not.
    const bool expected[] = { true, false, false, false };
    for (int index = 0; index < 4; ++index)
    {
        setParameter(p, "captureLength", static_cast<float>(index));
        EXPECT_EQ(p.isCaptureComplete(), expected[index]) << index;
    }
}

TEST(Refit, PublishesTheEstimateOfTheAlignedNewestPairsAndNotifies)
{
    PluginAudioProcessor p;
    NotificationCounter notifications;
    notifications.attach(p);
    setParameter(p, "captureLength", 0.0f); // 16k
    setParameter(p, "latencyY", 2.5f);
    setParameter(p, "smoothing", 20.0f);
    setParameter(p, "captureAlgorithm", 0.0f); // ODR
    pushDevice(p, 16384, softClip);
    const auto ring = ringContents(p);

    p.captureAndRefit();
    ASSERT_TRUE(settle(p));
    // Keeps pumping after the refit has settled, so a surplus notification would still be counted.
    pumpMessagesFor(20);

    EXPECT_EQ(tableOf(p), expectedTable(ring.x, ring.y, 16384, 0.0, 2.5, 20, EstimationMethod::Odr));
    ASSERT_NE(p.publishedMeasurement(), nullptr);
    EXPECT_EQ(p.publishedMeasurement()->fit.estimate.table.size(), 16384u);
    EXPECT_EQ(notifications.count, 1);
}

TEST(Refit, CaptureWithoutSidechainLeavesTheTableAlone)
{
    PluginAudioProcessor p;
    NotificationCounter notifications;
    notifications.attach(p);
    pushDevice(p, 70000, [](double) { return 0.0; });
    // processBlock without a sidechain stores silent X: same as pushing zeros.
    std::vector<double> zeros(70000, 0.0), y(70000, 0.3);
    // These 70000 pairs are more than the 65536 of the default length "64k", so the sine pushed
    // before them lies outside the capture and X is silent throughout.
    p.captureBuffer.push(zeros.data(), y.data(), 70000);

    p.captureAndRefit();
    ASSERT_TRUE(settle(p));
    pumpMessagesFor(20);

    EXPECT_EQ(tableOf(p), identity());
    EXPECT_EQ(p.publishedMeasurement(), nullptr);
    EXPECT_EQ(notifications.count, 0);
}

TEST(Refit, RequestsWhileRunningCollapseIntoOneRerun)
{
    PluginAudioProcessor p;
    NotificationCounter notifications;
    notifications.attach(p);
    // The longest length keeps the first fit busy while the further requests arrive.
    setParameter(p, "captureLength", 3.0f);
    pushDevice(p, 131072, softClip);

    p.captureAndRefit();
    for (int i = 0; i < 3; ++i)
        p.refitTransferFunction();
    EXPECT_TRUE(p.isRefitQueued());

    ASSERT_TRUE(settle(p));
    pumpMessagesFor(50);
    // One notification for the first fit and one for the re-run: the three requests made meanwhile
    // share a single place in the queue.
    EXPECT_EQ(notifications.count, 2);
}

TEST(Refit, CaptureWhileRunningRefitsTheNewSnapshotLast)
{
    PluginAudioProcessor p;
    setParameter(p, "captureLength", 0.0f);
    pushDevice(p, 16384, softClip);
    p.captureAndRefit();

    // Fills a whole "16k" capture, so the new snapshot holds no pairs from softClip.
    pushDevice(p, 16384, hardClip);
    const auto ring = ringContents(p);
    p.captureAndRefit(); // replaces the snapshot at once, queues a re-run
    EXPECT_TRUE(p.isRefitQueued());

    ASSERT_TRUE(settle(p));
    // The first fit may publish on the way, but the last table must belong to the second snapshot,
    // here with the default smoothing of 50 and the default method.
    EXPECT_EQ(tableOf(p), expectedTable(ring.x, ring.y, 16384, 0.0, 0.0, 50, EstimationMethod::Mean));
}

TEST(Refit, SmoothingRewritesFromFittedBinsAndOverridesARestoredTable)
{
    PluginAudioProcessor p;
    setParameter(p, "captureLength", 0.0f);
    pushDevice(p, 16384, softClip);
    p.captureAndRefit();
    ASSERT_TRUE(settle(p));
    // A copy of the table before smoothing, kept because the published measurement is replaced
    // later.
    const auto fitted = p.publishedMeasurement()->fit.estimate.table;

    // A preset restore replaces the table but not the fitted bins.
    std::vector<double> flat(16384, 0.125);
    const auto preset = encodePreset(flat, "A");
    p.restoreTransferFunction(preset.fileData.getData(), static_cast<int>(preset.fileData.getSize()));
    EXPECT_EQ(tableOf(p), flat);
    EXPECT_EQ(p.publishedMeasurement()->fit.estimate.table, fitted);

    // What the editor does after "Smoothing" settles.
    p.resmoothFittedCurve(90);
    // Smoothing starts from the fitted bins and not from the table in use, so the restored flat
    // curve is dropped and the earlier smoothing of 50 is not applied on top.
    EXPECT_EQ(tableOf(p), smoothTransferTable(fitted, 90));
}

// With "Compensate Filters" on, a tone through a curve and an interface's DC blocker is measured
// between the filters, placed at f(0) = 0 as the return holds no DC, and re-smoothed as placed;
// a capture without filters is measured as it is either way.
TEST(Refit, CompensatingFiltersMeasuresTheCurveBetweenThem)
{
    PluginAudioProcessor p;
    setParameter(p, "captureLength", 0.0f);
    EXPECT_FALSE(p.compensatesFilters()) << "off unless set";

    // tanh(2 x) of a 441 Hz tone, then a first-order high-pass at 100 Hz; settled first.
    const double k = std::tan(M_PI * 100.0 / 48000.0);
    double lastIn = 0.0, lastOut = 0.0;
    // The first 48000 samples, one second, only let the filter settle and are never pushed.
    std::vector<double> x(48000 + 16384), y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        // A peak of 0.9 instead of 1 makes the scaling by X's peak matter in the comparison below.
        x[i] = 0.9 * std::sin(2.0 * M_PI * 441.0 * static_cast<double>(i) / 48000.0);
        const double v = softClip(x[i]);
        // A first-order high-pass: a constant input has no difference to add, so the output decays
        // by (1 - k) / (1 + k), about 0.987, with each sample.
        lastOut = (v - lastIn) / (1.0 + k) + (1.0 - k) / (1.0 + k) * lastOut;
        lastIn = v;
        y[i] = lastOut;
    }
    p.captureBuffer.push(x.data() + 48000, y.data() + 48000, 16384);
    const auto ring = ringContents(p);
    const auto aligned = analysis::alignCapture(ring.x, ring.y, 16384, 0.0, 0.0);

    p.captureAndRefit();
    ASSERT_TRUE(settle(p));
    const auto asItIs = tableOf(p);
    EXPECT_EQ(asItIs, expectedTable(ring.x, ring.y, 16384, 0.0, 0.0, 50, EstimationMethod::Mean));
    EXPECT_FALSE(p.publishedMeasurement()->capture->compensated);
    EXPECT_TRUE(p.publishedMeasurement()->capture->filters.compensate) << "found all the same";

    p.setCompensatesFilters(true);
    // Fits the same snapshot again; nothing was pushed or captured since, so only the switch can
    // change the table.
    p.refitTransferFunction();
    ASSERT_TRUE(settle(p));
    // The curve the filters saw, in units of X's captured peak and of its own output's peak.
    const auto filters = analysis::separateFilters(aligned->x, aligned->y, analysis::DelayBasis::given);
    ASSERT_TRUE(filters.compensate);
    const auto curveSaw = analysis::compensateFilters(aligned->x, aligned->y, filters);
    // X and Y are scaled by separate peaks, and Y's is taken after the filters are removed, since
    // that changes its level.
    const double peakX = peakMagnitude(aligned->x);
    const double peakY = peakMagnitude(curveSaw.y);
    const auto between = estimateTransferFunction(ScaledSamples(curveSaw.x, peakX).toVector(),
                                                  ScaledSamples(curveSaw.y, peakY).toVector(), 50,
                                                  EstimationMethod::Mean);
    EXPECT_EQ(tableOf(p), analysis::placedAtZero(between.smoothedTable));
    // Without this the test could pass even if compensation had no effect on the table.
    EXPECT_NE(tableOf(p), asItIs);
    EXPECT_TRUE(p.publishedMeasurement()->capture->compensated);
    EXPECT_TRUE(p.publishedMeasurement()->fit.placedAtZero);

    p.resmoothFittedCurve(90);
    // The order counts: the unsmoothed table is smoothed first and then placed at zero, as
    // smoothing afterwards could move the curve off zero again.
    EXPECT_EQ(tableOf(p), analysis::placedAtZero(smoothTransferTable(between.table, 90)));
    EXPECT_EQ(p.publishedMeasurement()->fit.smoothing, 90);

    // No filters to take out: the plain estimate.
    PluginAudioProcessor plain;
    setParameter(plain, "captureLength", 0.0f);
    plain.setCompensatesFilters(true);
    pushDevice(plain, 16384, softClip);
    const auto plainRing = ringContents(plain);
    plain.captureAndRefit();
    ASSERT_TRUE(settle(plain));
    EXPECT_EQ(tableOf(plain), expectedTable(plainRing.x, plainRing.y, 16384, 0.0, 0.0, 50, EstimationMethod::Mean));
    EXPECT_FALSE(plain.publishedMeasurement()->capture->compensated);
}

TEST(Refit, RestoreWithoutEarlierRefitKeepsTheRestoredTable)
{
    PluginAudioProcessor p;
    std::vector<double> flat(16384, -0.5);
    const auto preset = encodePreset(flat, "");
    p.restoreTransferFunction(preset.fileData.getData(), static_cast<int>(preset.fileData.getSize()));
    EXPECT_EQ(tableOf(p), flat);
    // A restore sets only the table, so there are still no fitted bins to smooth.
    EXPECT_EQ(p.publishedMeasurement(), nullptr);

    // Nine bytes cannot hold a table of 16384 entries; this and the null block must leave the
    // restored curve in place.
    const unsigned char junk[] = { 'P', 'r', 'e', 's', 'e', 't', 0, 0x01, 0x7f };
    p.restoreTransferFunction(junk, sizeof(junk));
    p.restoreTransferFunction(nullptr, 0);
    EXPECT_EQ(tableOf(p), flat);
}

TEST(Refit, DestroyingTheProcessorWaitsForTheWorkerAndDropsItsResult)
{
    // Declared outside the scope so that it outlives the processor and a late callback could still
    // be counted.
    int notifications = 0;
    {
        PluginAudioProcessor p;
        p.onTransferFunctionChanged = [&] { ++notifications; };
        setParameter(p, "captureLength", 3.0f);
        setParameter(p, "captureAlgorithm", 0.0f); // the slower method
        pushDevice(p, 131072, softClip);
        p.captureAndRefit();
        // Makes sure the destructor meets a refit that has not finished; otherwise the test would
        // prove nothing.
        EXPECT_TRUE(p.isRefitRunning());
    } // joins the worker; its posted result is still queued

    // Delivers whatever the worker posted before it was joined; a result arriving now must not
    // call back into the destroyed processor.
    pumpMessagesFor(200);
    EXPECT_EQ(notifications, 0);
}
