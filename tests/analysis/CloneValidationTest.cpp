// SPDX-License-Identifier: GPL-3.0-or-later
// The clone proves itself on material its curve was not fitted on: where that material lies,
// that it is aligned as the measured pairs are, its figure and band, and the verdict it moves.
#include "analysis/CloneValidation.h"
#include "analysis/CurveTable.h"
#include "analysis/DeviceVerdict.h"
#include "analysis/LinearFilter.h"
#include "analysis/MeasurementPipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using analysis::CloneValidation;
using analysis::SampleRange;
using analysis::ValidationMaterial;

constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

std::vector<double> tableOf(double (*f)(double))
{
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = f(2.0 * static_cast<double>(i) / static_cast<double>(table.size() - 1) - 1.0);
    return table;
}

double softClip(double x)
{
    return std::tanh(2.0 * x);
}

// Smooth material: a few partials well below the rate, so interpolation is near exact.
std::vector<double> material(size_t n, double delay)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (static_cast<double>(i) - delay) / rate;
        v[i] = 0.5 * std::sin(2.0 * pi * 110.0 * t) + 0.3 * std::sin(2.0 * pi * 331.0 * t + 1.0);
    }
    return v;
}

// A device that is its own clone: a filter before, the curve, a filter after, levels.
analysis::DeviceClone device()
{
    analysis::DeviceClone clone;
    clone.sampleRate = rate;
    clone.inputPeak = 0.8;
    clone.outputScale = 0.5;
    clone.before = analysis::highPassWithPhase(2.0 * pi * 110.0 / rate, 0.2);
    clone.after.sections.push_back(analysis::bilinearHighPass(2.0 * pi * 8.0 / rate, 0.0));
    clone.curve = tableOf(softClip);
    return clone;
}

TEST(CloneValidation, MaterialLiesOutsideTheMeasuredWindow)
{
    struct Case
    {
        size_t available, measured;
        std::vector<std::pair<size_t, size_t>> ranges;
    };
    const Case takes[] = {
        { 100000, 65536, { { 0, 34464 } } },     // what there is before the window
        { 200000, 65536, { { 68928, 65536 } } }, // up to the window's length, just before it
        { 65536, 65536, {} },                    // the window is all there is
        { 1000, 65536, {} },
    };
    for (const auto& c : takes)
    {
        const auto held = analysis::takeMaterial(c.available, c.measured);
        EXPECT_EQ(held.material, ValidationMaterial::heldOutTake);
        ASSERT_EQ(held.ranges.size(), c.ranges.size()) << c.available;
        for (size_t i = 0; i < c.ranges.size(); ++i)
        {
            EXPECT_EQ(held.ranges[i].start, c.ranges[i].first);
            EXPECT_EQ(held.ranges[i].length, c.ranges[i].second);
        }
    }

    const analysis::Probe probe(rate);
    const auto& layout = probe.layout();
    const auto markers = analysis::markerMaterial(layout, 100, probe.length());
    EXPECT_EQ(markers.material, ValidationMaterial::markers);
    ASSERT_EQ(markers.ranges.size(), 2u);
    EXPECT_EQ(markers.ranges[0].start, layout.markerStart[0] - 100);
    EXPECT_EQ(markers.ranges[1].start, layout.markerStart[1] - 100);
    EXPECT_EQ(markers.ranges[1].length, layout.markerLength);
    // A recording that begins after marker A holds only B; one that ends before B, only A.
    EXPECT_EQ(analysis::markerMaterial(layout, layout.markerStart[0] + 1, probe.length()).ranges.size(), 1u);
    EXPECT_EQ(analysis::markerMaterial(layout, 0, layout.markerStart[1]).ranges.size(), 1u);

    // The probe with a band section holds noise set aside for validation: that is used instead.
    EXPECT_EQ(analysis::probeMaterial(layout, 100, probe.length()).material, ValidationMaterial::markers);
    const analysis::Probe banded(48000.0, analysis::ProbeEdition::withBand);
    const auto& bandLayout = banded.layout();
    const auto section = analysis::probeMaterial(bandLayout, 100, banded.length());
    EXPECT_EQ(section.material, ValidationMaterial::validationSection);
    ASSERT_EQ(section.ranges.size(), 2u);
    EXPECT_EQ(section.ranges[0].start, bandLayout.validation[0].start - 100);
    EXPECT_EQ(section.ranges[1].length, bandLayout.validation[1].length);
    EXPECT_EQ(analysis::probeMaterial(bandLayout, 0, bandLayout.validation[1].start).ranges.size(), 1u);
}

// The held-out pairs are aligned by the latencies the measured pairs were: a device whose Y
// lags by a fraction of a sample validates only when the same latency aligns it.
TEST(CloneValidation, HeldOutMaterialIsAlignedAsTheMeasuredPairs)
{
    const auto clone = device();
    const size_t n = 96000;
    const auto x = material(n, 0.0);
    const auto y = clone.play(material(n, 2.3)); // the device's return, 2.3 samples late
    const auto held = analysis::takeMaterial(n, 48000);

    const auto aligned = analysis::validateClone(clone, x, y, 2.3, 0.0, held);
    ASSERT_TRUE(aligned.measured());
    EXPECT_LT(aligned.esr, 1e-6);
    EXPECT_NEAR(aligned.seconds, (48000.0 - 5.0) / rate, 1e-3); // the interpolation's and the delay's margins
    EXPECT_EQ(aligned.band(), analysis::ValidationBand::great);

    const auto misaligned = analysis::validateClone(clone, x, y, 0.0, 0.0, held);
    EXPECT_GT(misaligned.esr, 100.0 * aligned.esr);
}

TEST(CloneValidation, MissingSilentAndNonFiniteMaterial)
{
    const auto clone = device();
    const auto x = material(96000, 0.0);
    auto y = clone.play(x);

    const auto none = analysis::validateClone(clone, x, y, 0.0, 0.0, analysis::takeMaterial(96000, 96000));
    EXPECT_EQ(none.gap, CloneValidation::Gap::noMaterial);
    EXPECT_EQ(analysis::validationText(none), "none: the take has no stretch outside the measured window");

    const auto silent = analysis::validateClone(clone, x, std::vector<double>(96000, 0.0), 0.0, 0.0,
                                                analysis::takeMaterial(96000, 48000));
    EXPECT_EQ(silent.gap, CloneValidation::Gap::silentMaterial);

    // A NaN in X or Y spoils its own pair only.
    auto xWithNaN = x;
    xWithNaN[1000] = std::numeric_limits<double>::quiet_NaN();
    y[2000] = std::numeric_limits<double>::infinity();
    const auto spoilt = analysis::validateClone(clone, xWithNaN, y, 0.0, 0.0, analysis::takeMaterial(96000, 48000));
    ASSERT_TRUE(spoilt.measured());
    EXPECT_LT(spoilt.esr, 1e-6);
}

TEST(CloneValidation, FigureAndBand)
{
    struct Case
    {
        double esr;
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        { 0.0004, 1.6, "ESR 0.0004 on 1.6 s the curve was not fitted on: great" },
        { 0.01, 0.4, "ESR 0.0100 on 0.4 s the curve was not fitted on: great" },
        { 0.0100001, 0.4, "ESR 0.0100 on 0.4 s the curve was not fitted on: fair" },
        { 0.1, 2.0, "ESR 0.1000 on 2.0 s the curve was not fitted on: fair" },
        { 0.35, 0.44, "ESR 0.3500 on 0.4 s the curve was not fitted on: poor" },
        { 3.24e-5, 0.4, "ESR 3.2e-05 on 0.4 s the curve was not fitted on: great" },
        { 0.0, 0.4, "ESR 0.0000 on 0.4 s the curve was not fitted on: great" },
    };
    for (const auto& c : cases)
    {
        CloneValidation validation;
        validation.esr = c.esr;
        validation.seconds = c.seconds;
        EXPECT_EQ(analysis::validationText(validation), c.text);
    }
}

// A device every other check calls static is not static when its clone misses held-out
// material by more than the limit; a device already not static gets no further reason.
TEST(CloneValidation, APoorCloneMakesAStaticDeviceNotStatic)
{
    std::vector<double> x(65536), y(65536);
    for (size_t i = 0; i < x.size(); ++i)
    {
        x[i] = 0.9 * std::sin(2.0 * pi * 110.0 * static_cast<double>(i) / rate);
        y[i] = softClip(x[i]);
    }
    analysis::PreparationSettings settings;
    settings.length = 65536;
    const auto capture = analysis::prepareCapture(x, y, settings);
    ASSERT_TRUE(capture);
    const auto fit = analysis::fitCurve(*capture, EstimationMethod::Mean, 50);
    ASSERT_TRUE(fit);
    const auto fits = analysis::compareMethods(*capture, *fit, false);

    CloneValidation validation;
    validation.material = ValidationMaterial::heldOutTake;
    validation.seconds = 1.4;
    for (const double esr : { 0.05, 0.1, 0.25 })
    {
        validation.esr = esr;
        const auto verdict = analysis::assessDevice(*capture, fits, nullptr, &validation);
        ASSERT_TRUE(verdict.validation);
        EXPECT_EQ(verdict.isStatic, esr <= analysis::VerdictLimits::validationEsr) << esr;
        if (!verdict.isStatic)
        {
            ASSERT_EQ(verdict.reasons.size(), 1u);
            EXPECT_EQ(verdict.reasons[0].kind, analysis::VerdictReason::Kind::CloneUnlike);
            EXPECT_EQ(verdict.reasons[0].amount, esr);
            EXPECT_EQ(verdict.reasons[0].at, 1.4);
        }
    }
    EXPECT_FALSE(analysis::assessDevice(*capture, fits).validation);
}
} // namespace
