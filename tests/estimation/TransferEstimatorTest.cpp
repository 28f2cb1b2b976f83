/*
 * Checks the complete estimator, from raw sample pairs to the raw and smoothed tables, with most
 * tests run for both methods. Synthetic captures with a known curve give expected tables, while
 * other tests compare two estimates that must agree, such as one with scaled samples or with
 * non-finite pairs added. Captures without usable signal must give an invalid estimate with empty
 * tables. The remaining tests cover extension beyond the driven range and extreme magnitudes,
 * where the results must still be finite.
 */
#include "estimation/TransferEstimator.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TransferGrid.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr EstimationMethod kMethods[] = { EstimationMethod::Mean, EstimationMethod::Odr };

static_assert(static_cast<int>(EstimationMethod::Mean) == 0 && static_cast<int>(EstimationMethod::Odr) == 7,
              "the processor stores these codes");

const char* nameOf(EstimationMethod method)
{
    return method == EstimationMethod::Odr ? "Odr" : "Mean";
}

std::vector<double> scaled(std::vector<double> v, double factor)
{
    for (double& value : v)
        value *= factor;
    return v;
}

// Full-range sweeps along one path of samples, alternately rising and falling, starting with
// `startRising`; y bulges above x on the way up and as far below it on the way down, the two
// branches meeting at the turning points.
struct Capture
{
    std::vector<double> x, y;
};

// Produces sweeps * steps + 1 samples, as later sweeps begin at k = 1 and reuse the turning sample
// already stored. The bulge is 0.1 at x = 0 and zero at both ends, so the branches join without a
// jump and their mean is y = x. With startRising false, sweep 0 falls from 1 to -1.
Capture hysteresisLoop(int sweeps, bool startRising, int steps)
{
    Capture capture;
    for (int sweep = 0; sweep < sweeps; ++sweep)
    {
        const bool rising = (sweep % 2 == 0) == startRising;
        for (int k = sweep == 0 ? 0 : 1; k <= steps; ++k)
        {
            const double t = -1.0 + 2.0 * k / steps;
            const double x = rising ? t : -t;
            capture.x.push_back(x);
            const double bulge = 0.1 * (1.0 - x * x);
            capture.y.push_back(rising ? x + bulge : x - bulge);
        }
    }
    return capture;
}

// A failed ASSERT leaves this helper but not the calling test. Empty tables pass, so callers check
// valid separately.
void expectAllFinite(const TransferEstimate& estimate)
{
    for (const double value : estimate.table)
        ASSERT_TRUE(std::isfinite(value));
    for (const double value : estimate.smoothedTable)
        ASSERT_TRUE(std::isfinite(value));
}
} // namespace

TEST(EstimateTransferFunction, RejectsCapturesWithoutSignal)
{
    const std::vector<double> ramp = testsignals::uniform(1000, -1.0, 1.0, 1);
    struct Case
    {
        const char* name;
        std::vector<double> x, y;
    };
    // In the last case each of the three pairs has one non-finite member, so nothing remains
    // although both vectors hold finite values. The case of differing lengths is one sample short,
    // which must reject the capture and not truncate it.
    const Case cases[] = {
        { "empty", {}, {} },
        { "silent output", ramp, std::vector<double>(1000, 0.0) },
        { "silent input", std::vector<double>(1000, 0.0), ramp },
        { "lengths differ", ramp, std::vector<double>(ramp.begin(), ramp.end() - 1) },
        { "nothing finite", std::vector<double>(10, kNaN), std::vector<double>(10, 1.0) },
        { "finite only where the other is not", { kInf, 0.5, kNaN }, { 0.5, kNaN, 0.5 } },
    };
    for (const Case& c : cases)
        for (const EstimationMethod method : kMethods)
        {
            const TransferEstimate estimate = estimateTransferFunction(c.x, c.y, 50, method);
            EXPECT_FALSE(estimate.valid) << c.name << " " << nameOf(method);
            EXPECT_TRUE(estimate.table.empty() && estimate.smoothedTable.empty()) << c.name;
        }
}

TEST(EstimateTransferFunction, DescribesTheShapeIndependentlyOfChannelGain)
{
    const std::vector<double> x = testsignals::sine(441.0, 48000.0, 8192);
    const std::vector<double> y = testsignals::apply(x, [](double v) { return std::tanh(2.0 * v + 0.3); });
    for (const EstimationMethod method : kMethods)
    {
        const TransferEstimate original = estimateTransferFunction(x, y, 20, method);
        ASSERT_TRUE(original.valid);

        // Multiplying by a power of two changes just the exponent here, so normalisation yields
        // the same bits and exact equality can be required. The factors 3.1 and 0.07 round, hence
        // the tolerance further down.
        const TransferEstimate powersOfTwo = estimateTransferFunction(scaled(x, 4.0), scaled(y, 0.5), 20, method);
        EXPECT_EQ(powersOfTwo.table, original.table) << nameOf(method);
        EXPECT_EQ(powersOfTwo.smoothedTable, original.smoothedTable) << nameOf(method);

        const TransferEstimate other = estimateTransferFunction(scaled(x, 3.1), scaled(y, 0.07), 20, method);
        EXPECT_LT(testsignals::largestDifference(other.table, original.table), 1e-9) << nameOf(method);
        EXPECT_LT(testsignals::largestDifference(other.smoothedTable, original.smoothedTable), 1e-9);

        // Both methods are linear in y apart from the orthogonal weights, which use the squared
        // slope and so ignore its sign. Negating y therefore has to negate the tables exactly.
        const TransferEstimate negated = estimateTransferFunction(x, scaled(y, -1.0), 20, method);
        EXPECT_EQ(negated.table, scaled(original.table, -1.0)) << nameOf(method);
        EXPECT_EQ(negated.smoothedTable, scaled(original.smoothedTable, -1.0)) << nameOf(method);
    }
}

TEST(EstimateTransferFunction, ASingleSampleGivesItsSign)
{
    for (const EstimationMethod method : kMethods)
        for (const double y : { 0.7, -0.2 })
        {
            // Normalising turns the sample into (1, 1) or (1, -1). One sample forms no sweep and
            // is too few for a line fit, so a single binned value is left, which completion
            // spreads over the whole grid. Smoothing may then add a rounding error, hence the
            // small tolerance.
            const TransferEstimate estimate = estimateTransferFunction({ 0.3 }, { y }, 50, method);
            ASSERT_TRUE(estimate.valid);
            const double sign = y > 0 ? 1.0 : -1.0;
            EXPECT_EQ(estimate.table, std::vector<double>(kTransferTableSize, sign)) << nameOf(method);
            for (const double value : estimate.smoothedTable)
                ASSERT_NEAR(value, sign, 1e-15) << nameOf(method);
        }
}

TEST(EstimateTransferFunction, MeanAveragesHysteresisBranchesWhateverTheirSweepCounts)
{
    // With 3 sweeps there are two rising and one falling, so a plain mean over sweeps would be off
    // by 0.1 / 3 at x = 0. Weighing the directions equally cancels the bulge for even and odd
    // counts alike.
    for (const auto& [sweeps, startRising] :
         { std::pair { 2, true }, std::pair { 3, true }, std::pair { 5, false }, std::pair { 6, true } })
    {
        const Capture loop = hysteresisLoop(sweeps, startRising, 1000);
        ASSERT_EQ(findSweeps(loop.x).size(), static_cast<std::size_t>(sweeps));
        const TransferEstimate estimate = estimateTransferFunction(loop.x, loop.y, 1, EstimationMethod::Mean);
        ASSERT_TRUE(estimate.valid);
        // The bulge is curved, so interpolating between samples has an error, but it is equal and
        // opposite on the two branches. It cancels in the mean, which is why 1e-12 is attainable.
        for (std::size_t i = 0; i < kTransferTableSize; ++i)
            ASSERT_NEAR(estimate.table[i], transferGridInput(i), 1e-12) << sweeps << " sweeps at " << i;
    }
}

TEST(EstimateTransferFunction, MeanFollowsAZigZagSweepBySweep)
{
    std::vector<double> x, y;
    for (int n = 0; n < 101; ++n)
    {
        x.push_back(n % 2 == 0 ? 0.0 : 0.5);
        y.push_back(x.back() * x.back());
    }
    EXPECT_EQ(findSweeps(x).size(), 100u);
    // The samples cover just [0, 1] after normalisation, so the lower half of the table comes from
    // linear extension. It continues the same slope of 1 and keeps the identity down to -1.
    const TransferEstimate estimate = estimateTransferFunction(x, y, 1, EstimationMethod::Mean);
    ASSERT_TRUE(estimate.valid);
    // Normalised, every two-sample sweep runs from (0, 0) to (1, 1): the table is the identity.
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
        ASSERT_NEAR(estimate.table[i], transferGridInput(i), 1e-12) << i;
}

TEST(EstimateTransferFunction, MeanWithoutSweepsGivesTheOdrResult)
{
    // The largest step is 2 pi * 0.6 / 48000, about 7.9e-5. The record covers about a fifth of a
    // period and peaks near 0.96, so normalising raises the step to about 8.2e-5, still below the
    // 1e-4 that starts a sweep.
    const std::vector<double> slowSine = testsignals::sine(0.6, 48000.0, 16384); // largest step < 1e-4
    const std::vector<double> constant(500, 0.4);
    for (const std::vector<double>& x : { slowSine, constant })
    {
        ASSERT_TRUE(findSweeps(normaliseToPeak(x)).empty());
        const std::vector<double> y =
            testsignals::withNoise(testsignals::apply(x, [](double v) { return v * v * v + 0.5; }), 1e-3, 2);
        const TransferEstimate mean = estimateTransferFunction(x, y, 30, EstimationMethod::Mean);
        const TransferEstimate odr = estimateTransferFunction(x, y, 30, EstimationMethod::Odr);
        ASSERT_TRUE(mean.valid && odr.valid);
        EXPECT_EQ(mean.table, odr.table);
        EXPECT_EQ(mean.smoothedTable, odr.smoothedTable);
    }
}

TEST(EstimateTransferFunction, ExtendsAnAsymmetricDriveLinearlyBeyondItsRange)
{
    // x spans [-0.5, 1]: the grid below the lowest input is the continued slope of the two lowest
    // valued entries and may leave [-1, 1]. (The ODR fit's outermost values come from windows
    // that barely reach the data and flatten towards their mean, so its extension is shallower.)
    std::vector<double> x = testsignals::sine(97.0, 48000.0, 16384, 0.75);
    for (double& value : x)
        value += 0.25;
    const std::vector<double> y = testsignals::apply(x, [](double v) { return std::tanh(2.0 * v); });
    const std::vector<double> nx = normaliseToPeak(x);
    const double lowest = *std::min_element(nx.begin(), nx.end());
    for (const EstimationMethod method : kMethods)
    {
        const TransferEstimate estimate = estimateTransferFunction(x, y, 50, method);
        ASSERT_TRUE(estimate.valid);
        const std::vector<double>& table = estimate.table;
        // Equal successive differences show a straight extension. The margin of 0.06 is wider than
        // the 0.05 half-width of the reference fit's window, so the points tested lie beyond the
        // reach of the data for both methods.
        for (std::size_t i = 1; transferGridInput(i + 1) < lowest - 0.06; ++i)
            ASSERT_NEAR(table[i + 1] - table[i], table[i] - table[i - 1], 1e-12) << nameOf(method) << " " << i;
        if (method == EstimationMethod::Mean)
        {
            // At x = -0.5 the normalised curve is about -0.79 with a slope of about 0.87, so half
            // a unit further down the table reaches about -1.23. The check below repeats this with
            // the table's own numbers: first is the lowest grid point inside the data, and
            // table[0] lies first steps below it.
            EXPECT_LT(table[0], -1.0);
            std::size_t first = 0;
            while (transferGridInput(first) < lowest)
                ++first;
            const double slope = table[first + 1] - table[first];
            EXPECT_NEAR(table[0], table[first] - static_cast<double>(first) * slope, 1e-12);
        }
        expectAllFinite(estimate);
    }
}

TEST(EstimateTransferFunction, DropsNonFinitePairs)
{
    const std::vector<double> x = testsignals::sine(441.0, 48000.0, 4096);
    const std::vector<double> y = testsignals::apply(x, [](double v) { return std::tanh(3.0 * v); });
    std::vector<double> dirtyX = x, dirtyY = y;
    const std::pair<double, double> intruders[] = {
        { kNaN, 0.5 }, { 0.5, kNaN }, { kInf, 0.1 }, { 0.1, -kInf }, { kNaN, kInf }
    };
    for (std::size_t k = 0; k < std::size(intruders); ++k)
    {
        // Both vectors receive their intruder at the same index, which keeps all the other pairs
        // aligned. Dropping the five pairs restores the original sequence, so the tables must
        // match exactly and not just closely.
        const auto at = static_cast<std::ptrdiff_t>(500 * (k + 1));
        dirtyX.insert(dirtyX.begin() + at, intruders[k].first);
        dirtyY.insert(dirtyY.begin() + at, intruders[k].second);
    }
    for (const EstimationMethod method : kMethods)
    {
        const TransferEstimate clean = estimateTransferFunction(x, y, 50, method);
        const TransferEstimate dirty = estimateTransferFunction(dirtyX, dirtyY, 50, method);
        ASSERT_TRUE(dirty.valid);
        EXPECT_EQ(dirty.table, clean.table) << nameOf(method);
        EXPECT_EQ(dirty.smoothedTable, clean.smoothedTable) << nameOf(method);
        expectAllFinite(dirty);
    }
}

TEST(EstimateTransferFunction, StaysFiniteOnExtremeInputs)
{
    const std::vector<double> noise = testsignals::uniform(3000, -1.0, 1.0, 12);
    struct Case
    {
        const char* name;
        std::vector<double> x, y;
    };
    // Squares of values near 1e300 overflow, so the sums depend on normalising first. For a peak
    // near 1e-310 the reciprocal overflows too, so scaling has to divide by the peak and not
    // multiply by its inverse. Two samples and sparse spikes leave most of the grid to
    // interpolation and extension.
    const Case cases[] = {
        { "huge values", scaled(noise, 1e300), scaled(testsignals::uniform(3000, -1.0, 1.0, 13), 1e300) },
        { "subnormal values", scaled(noise, 1e-310), scaled(noise, 3e-320) },
        { "pure noise", noise, testsignals::uniform(3000, -1.0, 1.0, 14) },
        { "two samples", { -1.0, 1.0 }, { 0.0, 1.0 } },
        { "sparse spikes", { 0.0, 1.0, 0.0, 0.0, -0.3 }, { 1.0, -1.0, 0.0, 1e-300, 0.2 } },
    };
    for (const Case& c : cases)
        for (const EstimationMethod method : kMethods)
        {
            const TransferEstimate estimate = estimateTransferFunction(c.x, c.y, 50, method);
            ASSERT_TRUE(estimate.valid) << c.name;
            ASSERT_EQ(estimate.table.size(), kTransferTableSize);
            expectAllFinite(estimate);
            EXPECT_DOUBLE_EQ(testsignals::largestMagnitude(estimate.smoothedTable), 1.0) << c.name;
        }
}
