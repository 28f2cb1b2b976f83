#include "estimation/TransferEstimator.h"
#include "estimation/TransferGrid.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr double kNoiseRms = 1e-3; // -60 dB below a full-scale sine's peak, added to the output
constexpr int kSmoothing = 50;

// A device and the properties of its curve in normalised units (input / input peak, output /
// output peak) that bound the estimation error.
struct Device
{
    const char* name;
    testsignals::Curve curve;
    double largestCurvature; // max |f''| where the curve is smooth
    double slopeJump;        // largest change of slope at a kink
    double slopeAtEnds;      // max |f'| at x = -1 and x = +1
};

// tanh(2x) / tanh(2): f'' peaks at 8 * 0.3849 / 0.9640; f'(1) = 2 sech^2(2) / 0.9640.
const Device kTanh { "tanh(2x)", [](double x) { return std::tanh(2.0 * x); }, 3.19, 0.0, 0.147 };
// Output peak tanh(1.5) + tanh(0.5) = 1.3672 at x = -1, where f' = 2 sech^2(1.5) / 1.3672.
const Device kAsymmetric { "asymmetric soft clip", [](double x) { return std::tanh(2.0 * x + 0.5) - std::tanh(0.5); },
                           2.25, 0.0, 0.264 };
// Normalised slope 2 inside the clip, 0 outside.
const Device kHardClip { "hard clip at 0.5", [](double x) { return std::clamp(x, -0.5, 0.5); }, 0.0, 2.0, 0.0 };

struct AccuracyCase
{
    const Device* device;
    double frequency;
    std::size_t length;
    bool noisy;
    EstimationMethod method;
};

// The error bound of a case, from its sources (each a first-order estimate) doubled for safety
// and for the peak scaling, which can pass a peak error on to the whole table:
// - Mean interpolates linearly between samples spaced up to dx = 2 pi f / fs apart:
//   dx^2 / 8 * |f''| on smooth curves, dx / 4 * slope jump across a kink;
// - the ODR fit is a local linear tricube fit of half-width h = 0.05: bias 0.5 * 0.144 * h^2 * |f''|
//   (0.144 being the kernel's second moment), and 0.124 * h * slope jump at a kink;
// - the 51-point smoothing window (half-width 25 grid steps) rounds kinks off and, mirroring the
//   table's ends, bends them by about 0.3 * half-width * end slope;
// - noise: 5 sigma of the mean over the samples a grid point averages (two per period for Mean,
//   about 2 % of the capture inside one ODR window).
double toleranceFor(const AccuracyCase& c, double outputPeak)
{
    const Device& d = *c.device;
    const double pi = std::acos(-1.0);
    const double gridStep = 2.0 / (kTransferTableSize - 1);
    const double smoothingHalfWidth = (kSmoothing / 2) * gridStep;
    const double h = 0.05;
    const auto samples = static_cast<double>(c.length);

    double method = 0.0;
    double averaged = 0.0;
    if (c.method == EstimationMethod::Mean)
    {
        const double dx = 2.0 * pi * c.frequency / kSampleRate;
        method = dx * dx / 8.0 * d.largestCurvature + dx / 4.0 * d.slopeJump;
        averaged = 2.0 * samples * c.frequency / kSampleRate;
    }
    else
    {
        method = 0.5 * 0.144 * h * h * d.largestCurvature + 0.124 * h * d.slopeJump;
        averaged = 0.02 * samples;
    }
    const double smoothing = 0.3 * smoothingHalfWidth * (d.slopeAtEnds + d.slopeJump);
    const double noise = c.noisy ? 5.0 * kNoiseRms / outputPeak / std::sqrt(averaged) : 0.0;
    return 2.0 * (method + smoothing + noise);
}

std::string describe(const AccuracyCase& c)
{
    return std::string(c.device->name) + " " + std::to_string(static_cast<int>(c.frequency)) + " Hz " +
           std::to_string(c.length / 1024) + "k" + (c.noisy ? " noisy " : " clean ") +
           (c.method == EstimationMethod::Odr ? "Odr" : "Mean");
}

// The true curve over normalised input, sampled where the published table samples it: interior
// entries half a grid step below their grid point, the two outermost entries at each end on it.
std::vector<double> idealTable(const Device& device, double inputPeak, double outputPeak)
{
    std::vector<double> ideal(kTransferTableSize);
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        const bool shifted = i >= 2 && i + 2 < kTransferTableSize;
        const double x = transferGridInput(i) - (shifted ? 1.0 / (kTransferTableSize - 1) : 0.0);
        ideal[i] = device.curve(x * inputPeak) / outputPeak;
    }
    const double peak = testsignals::largestMagnitude(ideal);
    for (double& value : ideal)
        value /= peak;
    return ideal;
}

struct Measured
{
    double error;
    double tolerance;
};

Measured measure(const AccuracyCase& c)
{
    const std::vector<double> x = testsignals::sine(c.frequency, kSampleRate, c.length);
    std::vector<double> y = testsignals::apply(x, c.device->curve);
    if (c.noisy)
        y = testsignals::withNoise(y, kNoiseRms, 1234);

    const TransferEstimate estimate = estimateTransferFunction(x, y, kSmoothing, c.method);
    EXPECT_TRUE(estimate.valid);

    const double inputPeak = testsignals::largestMagnitude(x);
    const double outputPeak = testsignals::largestMagnitude(y);
    const std::vector<double> ideal = idealTable(*c.device, inputPeak, outputPeak);
    const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());

    double largest = 0.0;
    for (std::size_t i = 0; i < kTransferTableSize; ++i)
    {
        const double g = transferGridInput(i);
        if (g * inputPeak >= *lowest && g * inputPeak <= *highest)
            largest = std::max(largest, std::abs(estimate.smoothedTable[i] - ideal[i]));
    }
    return { largest, toleranceFor(c, testsignals::largestMagnitude(testsignals::apply(x, c.device->curve))) };
}
} // namespace

TEST(EstimationAccuracy, RecoversKnownDevicesFromSineCaptures)
{
    using M = EstimationMethod;
    const AccuracyCase cases[] = {
        { &kTanh, 97, 16384, false, M::Mean },        { &kTanh, 97, 16384, false, M::Odr },
        { &kTanh, 97, 131072, false, M::Mean },       { &kTanh, 97, 131072, false, M::Odr },
        { &kTanh, 441, 16384, false, M::Mean },       { &kTanh, 441, 16384, false, M::Odr },
        { &kTanh, 441, 131072, false, M::Mean },      { &kTanh, 441, 131072, false, M::Odr },
        { &kTanh, 97, 16384, true, M::Mean },         { &kTanh, 97, 16384, true, M::Odr },
        { &kTanh, 97, 65536, true, M::Mean },         { &kTanh, 97, 65536, true, M::Odr },
        { &kTanh, 441, 131072, true, M::Mean },       { &kTanh, 441, 131072, true, M::Odr },
        { &kAsymmetric, 97, 16384, false, M::Mean },  { &kAsymmetric, 97, 16384, false, M::Odr },
        { &kAsymmetric, 441, 65536, false, M::Mean }, { &kAsymmetric, 441, 65536, false, M::Odr },
        { &kAsymmetric, 97, 65536, true, M::Mean },   { &kAsymmetric, 97, 65536, true, M::Odr },
        { &kAsymmetric, 441, 16384, true, M::Mean },  { &kAsymmetric, 441, 16384, true, M::Odr },
        { &kHardClip, 97, 16384, false, M::Mean },    { &kHardClip, 97, 16384, false, M::Odr },
        { &kHardClip, 441, 131072, false, M::Mean },  { &kHardClip, 441, 131072, false, M::Odr },
        { &kHardClip, 97, 65536, true, M::Mean },     { &kHardClip, 97, 65536, true, M::Odr },
        { &kHardClip, 441, 16384, true, M::Mean },    { &kHardClip, 441, 16384, true, M::Odr },
    };
    for (const AccuracyCase& c : cases)
    {
        const Measured result = measure(c);
        std::printf("%-46s max error %.2e (tolerance %.2e)\n", describe(c).c_str(), result.error, result.tolerance);
        EXPECT_LT(result.error, result.tolerance) << describe(c);
    }
}
