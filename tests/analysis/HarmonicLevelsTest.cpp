// SPDX-License-Identifier: GPL-3.0-or-later
// Harmonic levels relative to the fundamental, and the clone's against the device's.
#include "analysis/HarmonicLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr std::size_t length = 65536;

using Curve = std::function<double(double)>;

double softClip(double x)
{
    return std::tanh(2.5 * x);
}

double asymmetricSoftClip(double x)
{
    return std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25);
}

std::vector<double> tone(double hz, double amplitude = 1.0, double phase = 0.3)
{
    std::vector<double> v(length);
    for (std::size_t n = 0; n < length; ++n)
        v[n] = amplitude * std::cos(2.0 * pi * hz / rate * static_cast<double>(n) + phase);
    return v;
}

std::vector<double> through(const Curve& curve, const std::vector<double>& x)
{
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = curve(x[i]);
    return y;
}

// The curve as a table on the plug-in's grid (16384 entries over -1 .. 1).
std::vector<double> tableOf(const Curve& curve)
{
    std::vector<double> table(16384);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = curve(2.0 * static_cast<double>(i) / static_cast<double>(table.size() - 1) - 1.0);
    return table;
}

// The levels of curve(cos t), harmonics 1 .. count relative to the first, from the Fourier
// sums over one period at 4096 points: exact for every harmonic the curve holds above -200 dB.
std::vector<double> fourierLevelsDb(const Curve& curve, std::size_t count)
{
    constexpr std::size_t points = 4096;
    std::vector<double> magnitude(count + 1);
    for (std::size_t k = 1; k <= count; ++k)
    {
        std::complex<double> sum;
        for (std::size_t m = 0; m < points; ++m)
        {
            const double t = 2.0 * pi * static_cast<double>(m) / points;
            sum += curve(std::cos(t)) * std::polar(1.0, -static_cast<double>(k) * t);
        }
        magnitude[k] = std::abs(sum);
    }
    std::vector<double> levels(count);
    for (std::size_t k = 1; k <= count; ++k)
        levels[k - 1] = 20.0 * std::log10(magnitude[k] / magnitude[1]);
    return levels;
}

TEST(HarmonicLevels, KnownHarmonicsReadAtTheirLevels)
{
    const double omega = 2.0 * pi * 997.0 / rate;
    std::vector<double> v(length);
    for (std::size_t n = 0; n < length; ++n)
    {
        const double t = omega * static_cast<double>(n);
        v[n] = 0.2 + 0.7 * std::cos(t) + 0.07 * std::cos(3.0 * t + 1.0) + 0.007 * std::sin(5.0 * t);
    }
    const auto levels = analysis::harmonicLevelsDb(v, omega, 10);
    ASSERT_EQ(levels.size(), 10u);
    EXPECT_NEAR(levels[0], 0.0, 1e-9);
    EXPECT_NEAR(levels[2], -20.0, 1e-3);
    EXPECT_NEAR(levels[4], -40.0, 1e-3);
    for (std::size_t k : { 1u, 3u, 5u, 6u, 7u, 8u, 9u })
        EXPECT_LT(levels[k], -90.0) << "harmonic " << k + 1;
}

TEST(HarmonicLevels, HarmonicsAtOrAboveHalfTheRateAndASilentSignalAreNaN)
{
    // 5 kHz at 48 kHz: harmonics 1 .. 4 lie below 24 kHz, 5 and up do not.
    const double omega = 2.0 * pi * 5000.0 / rate;
    const auto levels = analysis::harmonicLevelsDb(tone(5000.0), omega, 10);
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(std::isnan(levels[k]), k >= 4) << "harmonic " << k + 1;

    for (double level : analysis::harmonicLevelsDb(std::vector<double>(length, 0.0), omega, 10))
        EXPECT_TRUE(std::isnan(level));
}

// A symmetric curve on a sine returns odd harmonics only; the device's and the clone's agree
// with the curve's Fourier series.
TEST(HarmonicLevels, SoftClipOnASineGivesOddHarmonicsOnly)
{
    const auto x = tone(997.0);
    const auto comparison = analysis::compareHarmonics(tableOf(softClip), x, through(softClip, x));
    ASSERT_TRUE(comparison.measured);
    EXPECT_NEAR(comparison.tone.omega, 2.0 * pi * 997.0 / rate, 1e-7);
    const auto expected = fourierLevelsDb(softClip, 10);
    ASSERT_EQ(comparison.deviceDb.size(), 10u);
    ASSERT_EQ(comparison.cloneDb.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k)
    {
        const int harmonic = static_cast<int>(k) + 1;
        if (harmonic % 2 == 0)
        {
            EXPECT_LT(comparison.deviceDb[k], -90.0) << harmonic;
            EXPECT_LT(comparison.cloneDb[k], -90.0) << harmonic;
            continue;
        }
        ASSERT_GT(expected[k], -80.0) << harmonic; // every odd one up to 9 is well above the window's leak
        EXPECT_NEAR(comparison.deviceDb[k], expected[k], 0.05) << harmonic;
        EXPECT_NEAR(comparison.cloneDb[k], expected[k], 0.05) << harmonic;
    }
}

// An asymmetric curve adds the even harmonics.
TEST(HarmonicLevels, AsymmetricCurveAddsEvenHarmonics)
{
    const auto x = tone(997.0);
    const auto comparison = analysis::compareHarmonics(tableOf(asymmetricSoftClip), x, through(asymmetricSoftClip, x));
    ASSERT_TRUE(comparison.measured);
    const auto expected = fourierLevelsDb(asymmetricSoftClip, 10);
    EXPECT_GT(expected[1], -30.0);
    EXPECT_GT(expected[3], -60.0);
    for (std::size_t k = 0; k < 10; ++k)
    {
        if (expected[k] < -80.0)
            continue;
        EXPECT_NEAR(comparison.deviceDb[k], expected[k], 0.05) << k + 1;
        EXPECT_NEAR(comparison.cloneDb[k], expected[k], 0.05) << k + 1;
    }
}

// A clone that misses the device shows it: a hard clip returned, a soft clip measured.
TEST(HarmonicLevels, CloneAndDeviceAreMeasuredApart)
{
    const Curve hardClip = [](double v) { return std::clamp(4.0 * v, -1.0, 1.0); };
    const auto x = tone(997.0);
    const auto comparison = analysis::compareHarmonics(tableOf(softClip), x, through(hardClip, x));
    ASSERT_TRUE(comparison.measured);
    const auto device = fourierLevelsDb(hardClip, 10);
    const auto clone = fourierLevelsDb(softClip, 10);
    for (std::size_t k : { 2u, 4u, 6u })
    {
        ASSERT_GT(device[k] - clone[k], 3.0) << k + 1; // the hard clip's odd harmonics are stronger
        EXPECT_NEAR(comparison.deviceDb[k], device[k], 0.05) << k + 1;
        EXPECT_NEAR(comparison.cloneDb[k], clone[k], 0.05) << k + 1;
    }
}

TEST(HarmonicLevels, NoComparisonWithoutASteadyTone)
{
    std::vector<double> noise(length);
    std::uint32_t state = 12345;
    for (auto& v : noise)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(state) / 4294967296.0 - 0.5;
    }
    EXPECT_FALSE(analysis::compareHarmonics(tableOf(softClip), noise, through(softClip, noise)).measured);
    // A tone whose return is silent has no fundamental to refer to.
    const auto x = tone(997.0);
    EXPECT_FALSE(analysis::compareHarmonics(tableOf(softClip), x, std::vector<double>(length, 0.0)).measured);
}
} // namespace
