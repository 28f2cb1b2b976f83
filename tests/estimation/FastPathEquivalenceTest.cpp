/*
 * Runs the library's sweep averaging, orthogonal fit and complete estimate over a list of
 * synthetic captures and compares each result with a plain version from the reference namespace.
 * The captures stress different input shapes: repeated levels, gaps, constant reversals,
 * near-constant stretches and two-valued outputs. The two stage tests normalise a capture to its
 * peak first, while the pipeline test hands over the raw signals. Some results must match exactly
 * and others only to within kAgreement.
 */
#include "estimation/OrthogonalFit.h"
#include "estimation/SweepAveraging.h"
#include "estimation/TransferEstimator.h"

#include "ReferenceEstimation.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// The fast paths only reorder the arithmetic, so they must agree with the plain algorithm to
// rounding level. This bound is not to be widened to let a fast path pass.
constexpr double kAgreement = 1e-9;

// One input and output pair under test; sample n of y belongs to sample n of x, so both must end
// up the same length.
struct Capture
{
    const char* name;
    std::vector<double> x, y;
};

// Every random source has its own fixed seed, so a failing capture can be reproduced by running
// the test again.
std::vector<Capture> captures()
{
    using namespace testsignals;
    auto tanh2 = [](double v) { return std::tanh(2.0 * v); };
    std::vector<Capture> list;

    // y starts empty because it is computed from the stored x on the next line.
    list.push_back({ "noisy sine", sine(441.0, 48000.0, 6000), {} });
    list.back().y = withNoise(testsignals::apply(list.back().x, tanh2), 1e-3, 21);

    // At 1 kHz the phase repeats every 48 samples, so these 6000 samples pass 125 times through
    // the same few levels.
    list.push_back({ "discrete levels", sine(1000.0, 48000.0, 6000), {} });
    list.back().y = testsignals::apply(list.back().x, tanh2);

    // Separate seeds make y independent of x, so no curve underlies the points.
    list.push_back({ "random cloud", uniform(3000, -1.0, 1.0, 22), uniform(3000, -1.0, 1.0, 23) });

    list.push_back({ "random zig-zag", {}, {} });
    {
        const std::vector<double> levels = uniform(2000, -1.0, 1.0, 24);
        for (std::size_t n = 0; n < levels.size(); ++n)
        {
            // Even samples go negative and odd ones positive, so the input turns round at each
            // sample and sweeps are as short as they can be.
            const double x = n % 2 == 0 ? -std::abs(levels[n]) : std::abs(levels[n]);
            list.back().x.push_back(x);
            // The signed level splits the output: at even n, levels of 0.4 and -0.4 both give x =
            // -0.4, but y = -0.044 and -0.084.
            list.back().y.push_back(x * x * x + 0.05 * levels[n]);
        }
    }

    list.push_back({ "plateaus with drift", {}, {} });
    {
        std::mt19937_64 engine(25);
        double level = 0.0;
        for (int n = 0; n < 6000; ++n)
        {
            // A new level between -1 and 1 is drawn at n = 0 and then every 150 samples, which
            // makes 40 plateaus.
            if (n % 150 == 0)
                level = static_cast<double>(engine() % 2001) / 1000.0 - 1.0;
            // The drift is redrawn for each sample and stays within 1e-4, so neighbouring inputs
            // on a plateau are close but rarely equal.
            const double drift = (static_cast<double>(engine() % 201) - 100.0) * 1e-6;
            list.back().x.push_back(level + drift);
            list.back().y.push_back(std::sin(2.0 * (level + drift)) + drift * 10.0);
        }
    }

    list.push_back({ "hysteresis", sine(97.0, 48000.0, 5000), {} });
    for (std::size_t n = 0; n < list.back().x.size(); ++n)
    {
        const double x = list.back().x[n];
        // The first sample and equal neighbours count as rising. The two directions lie 0.16 apart
        // in y at the same x.
        const bool rising = n == 0 || x >= list.back().x[n - 1];
        list.back().y.push_back(std::tanh(2.0 * x) + (rising ? 0.08 : -0.08));
    }

    list.push_back({ "sparse cloud", uniform(40, -1.0, 1.0, 26), uniform(40, -1.0, 1.0, 27) });

    list.push_back({ "sparse extremes", sine(441.0, 48000.0, 3000, 0.6), {} });
    // These lone samples lie beyond the sine's range and leave wide gaps. They must be added
    // before y is computed so that they get outputs too.
    list.back().x.push_back(0.95);
    list.back().x.push_back(-1.0);
    list.back().y = withNoise(testsignals::apply(list.back().x, tanh2), 1e-2, 28);

    list.push_back({ "random walk", {}, {} });
    {
        std::mt19937_64 engine(29);
        double x = 0.0;
        for (int n = 0; n < 5000; ++n)
        {
            // Steps are at most 0.01, and the clamp can hold the walk at an end for several
            // samples.
            x = std::clamp(x + (static_cast<double>(engine() % 2001) / 1000.0 - 1.0) * 0.01, -1.0, 1.0);
            list.back().x.push_back(x);
            list.back().y.push_back(std::atan(3.0 * x));
        }
    }
    return list;
}

class FastPathEquivalence : public ::testing::TestWithParam<Capture>
{
};
} // namespace

TEST_P(FastPathEquivalence, SweepAveragingMatchesThePlainAlgorithm)
{
    const std::vector<double> nx = normaliseToPeak(GetParam().x);
    const std::vector<double> ny = normaliseToPeak(GetParam().y);
    const std::vector<Sweep> sweeps = findSweeps(nx);

    std::vector<std::vector<double>> curves;
    for (const Sweep& sweep : sweeps)
    {
        // Curves are stored in sweep order because combineSweeps takes the two lists side by side.
        curves.push_back(sampleSweepOnGrid(sweep, nx, ny));
        ASSERT_EQ(testsignals::largestDifference(curves.back(), reference::sampleSweepOnGrid(sweep, nx, ny)), 0.0)
            << "sweep starting at " << sweep.first;
    }
    const std::vector<double> expected = reference::sweepAverage(nx, ny);
    EXPECT_EQ(testsignals::largestDifference(combineSweeps(sweeps, curves), expected), 0.0);
    // averageSweepsOnGrid works from the signals without the per-sweep curves, so it alone is
    // allowed rounding differences here.
    EXPECT_LT(testsignals::largestDifference(averageSweepsOnGrid(sweeps, nx, ny), expected), kAgreement);
}

TEST_P(FastPathEquivalence, OrthogonalFitMatchesThePlainAlgorithm)
{
    const std::vector<double> nx = normaliseToPeak(GetParam().x);
    const std::vector<double> ny = normaliseToPeak(GetParam().y);
    std::vector<XYPoint> points;
    for (std::size_t i = 0; i < nx.size(); ++i)
        points.push_back({ nx[i], ny[i] });

    const GridFit fast = fitOrthogonal(points);
    const GridFit plain = reference::fitOrthogonal(points);
    EXPECT_EQ(fast.counts, plain.counts);
    EXPECT_LT(testsignals::largestDifference(fast.values, plain.values), kAgreement);
}

TEST_P(FastPathEquivalence, EstimatesMatchThePlainPipeline)
{
    for (const EstimationMethod method : { EstimationMethod::Mean, EstimationMethod::Odr })
    {
        const TransferEstimate fast = estimateTransferFunction(GetParam().x, GetParam().y, 50, method);
        const TransferEstimate plain = reference::estimateTransferFunction(GetParam().x, GetParam().y, 50, method);
        // The flags need only agree; this does not demand that the capture is accepted.
        ASSERT_EQ(fast.valid, plain.valid);
        EXPECT_LT(testsignals::largestDifference(fast.table, plain.table), kAgreement);
        EXPECT_LT(testsignals::largestDifference(fast.smoothedTable, plain.smoothedTable), kAgreement);
    }
}

INSTANTIATE_TEST_SUITE_P(Captures, FastPathEquivalence, ::testing::ValuesIn(captures()),
                         [](const ::testing::TestParamInfo<Capture>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "random zig-zag" becomes "random_zig_zag". Two captures
                             // must not map to the same name.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
