// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement picture, read back from its pixels: the axes' text, the measured pairs behind
// the curve, the extension beyond the covered input, the harmonics' bars, and text that never
// overlaps at any size.
#include "picture/Picture.h"
#include "measurement/MeasurePicture.h"
#include "analysis/CurveTable.h"
#include "analysis/DeviceClone.h"
#include "analysis/HarmonicLevels.h"
#include "analysis/LinearFilter.h"
#include "ui_core/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>

namespace
{
namespace theme = ui_core::theme;
using varenne_cli::PictureContent;
using varenne_cli::PictureLayout;
using Role = PictureLayout::TextRole;
using Curve = std::function<double(double)>;

constexpr double pi = 3.14159265358979323846;
constexpr double toneHz = 997.0;
constexpr double rate = 48000.0;
constexpr size_t pairCount = 65536;

double softClip(double x)
{
    return std::tanh(2.5 * x) / std::tanh(2.5);
}

double asymmetricSoftClip(double x)
{
    return std::tanh(2.5 * (x + 0.1)) - std::tanh(0.25);
}

std::vector<double> tableOf(const Curve& curve)
{
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = curve(2.0 * static_cast<double>(i) / static_cast<double>(table.size() - 1) - 1.0);
    return table;
}

std::vector<double> toneX()
{
    std::vector<double> x(pairCount);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = std::cos(2.0 * pi * toneHz / rate * static_cast<double>(n) + 0.3);
    return x;
}

juce::String minus(const char* digits)
{
    return juce::String::fromUTF8("\xe2\x88\x92") + digits;
}

// A steady tone through the curve, measured: the pairs, the curve and the harmonics of both.
PictureContent toneContent(const Curve& curve)
{
    PictureContent content;
    content.title = { "tone.tfunc", "Mean", "capture 64k", "smoothing 50" };
    content.table = tableOf(curve);
    const auto x = toneX();
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = curve(x[i]);
        content.pairs.push_back({ x[i], y[i] });
    }
    content.peakXDbfs = -6.02;
    content.covered = analysis::CoveredRange { -1.0, 1.0 };
    content.harmonics = analysis::compareHarmonics(content.table, x, y);
    content.toneHz = toneHz;
    content.figures = { "Device static", "Reproduction error " + minus("80.1") + " dB",
                        "Delay: Y lags X by 12.25 samples, from the probe's marker", "Filters: none found" };
    return content;
}

// The levels of curve(cos t), harmonics 1 .. 10 relative to the first, from the Fourier sums
// over one period.
std::vector<double> fourierLevelsDb(const Curve& curve)
{
    constexpr size_t points = 4096;
    std::vector<double> magnitude(11);
    for (size_t k = 1; k <= 10; ++k)
    {
        std::complex<double> sum;
        for (size_t m = 0; m < points; ++m)
        {
            const double t = 2.0 * pi * static_cast<double>(m) / points;
            sum += curve(std::cos(t)) * std::polar(1.0, -static_cast<double>(k) * t);
        }
        magnitude[k] = std::abs(sum);
    }
    std::vector<double> levels;
    for (size_t k = 1; k <= 10; ++k)
        levels.push_back(20.0 * std::log10(magnitude[k] / magnitude[1]));
    return levels;
}

juce::Colour pixel(const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt(juce::roundToInt(p.x), juce::roundToInt(p.y));
}

bool sameColour(juce::Colour a, juce::Colour b, int tolerance = 0)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// The curve drawn at full strength (its antialiased core).
bool isCurveColour(juce::Colour c)
{
    return sameColour(c, theme::accent90(), 12);
}

// Reddish: the curve or its dimmed extension over the dark background.
bool isCurveTinted(juce::Colour c)
{
    return c.getRed() > c.getBlue() + 25;
}

int brightness(juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

const PictureLayout::Text* findText(const PictureLayout& layout, const juce::String& text, Role role)
{
    for (const auto& t : layout.texts)
        if (t.text == text && t.role == role)
            return &t;
    return nullptr;
}

// The axes carry their tick values and labels, placed at their ticks and drawn in ink.
TEST(Picture, AxesCarryTickValuesAndLabels)
{
    auto content = toneContent(softClip);
    content.harmonics = {};
    PictureLayout layout;
    const auto image = varenne_cli::renderPicture(content, 640, 640, &layout);
    const auto plot = layout.curvePlot;
    ASSERT_GT(plot.getWidth(), 300.0f);
    ASSERT_GT(plot.getHeight(), 300.0f);
    EXPECT_TRUE(layout.harmonicsPlot.isEmpty());
    EXPECT_EQ(layout.yExtent, 1.0);

    const std::map<double, juce::String> ticks {
        { -1.0, minus("1") }, { -0.5, minus("0.5") }, { 0.0, "0" }, { 0.5, "0.5" }, { 1.0, "1" }
    };
    for (const auto& [value, text] : ticks)
    {
        // One under the input axis at its tick, one beside the output axis at its tick.
        int below = 0;
        int beside = 0;
        for (const auto& t : layout.texts)
        {
            if (t.role != Role::tick || t.text != text)
                continue;
            if (t.box.getY() >= plot.getBottom() &&
                std::abs(t.box.getCentreX() - layout.curvePixel(value, 0.0).x) <= 1.0f)
                ++below;
            if (t.box.getRight() <= plot.getX() &&
                std::abs(t.box.getCentreY() - layout.curvePixel(0.0, value).y) <= 1.0f)
                ++beside;
        }
        EXPECT_EQ(below, 1) << text;
        EXPECT_EQ(beside, 1) << text;
    }
    EXPECT_NE(findText(layout, "input X, of its peak (" + minus("6") + " dBFS)", Role::axisLabel), nullptr);
    EXPECT_NE(findText(layout, "output Y, of its peak", Role::axisLabel), nullptr);
    EXPECT_NE(findText(layout,
                       juce::String::fromUTF8("tone.tfunc \xc2\xb7 Mean \xc2\xb7 capture 64k \xc2\xb7 smoothing 50"),
                       Role::title),
              nullptr);

    // Every text is drawn: light ink inside its box on the dark background. The ink is summed
    // over the box rather than counted in pixels, as a thin stroke between two pixel columns
    // lights both of them only by half.
    const int background = brightness(theme::neutral08());
    for (const auto& t : layout.texts)
    {
        int ink = 0;
        const auto box = t.box.getSmallestIntegerContainer().getIntersection(image.getBounds());
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                ink += std::max(0, brightness(image.getPixelAt(x, y)) - background);
        EXPECT_GT(ink, 2 * 250) << t.text;
    }
}

// The pairs lie behind the curve: where the curve is drawn its colour is untouched by them,
// and off the curve they show.
TEST(Picture, PairsAreDrawnBehindTheCurve)
{
    PictureContent withPairs;
    withPairs.table = tableOf(softClip);
    for (double x : toneX())
    {
        withPairs.pairs.push_back({ x, softClip(x) });
        withPairs.pairs.push_back({ x, 0.75 * softClip(x) });
    }
    auto without = withPairs;
    without.pairs.clear();
    PictureLayout layout;
    PictureLayout layoutWithout;
    const auto image = varenne_cli::renderPicture(withPairs, 640, 640, &layout);
    const auto bare = varenne_cli::renderPicture(without, 640, 640, &layoutWithout);
    ASSERT_EQ(layout.curvePlot, layoutWithout.curvePlot);
    ASSERT_EQ(layout.yExtent, layoutWithout.yExtent);
    const auto plot = layout.curvePlot.toNearestInt();

    int curvePixels = 0;
    for (int x = plot.getX() + 2; x < plot.getRight() - 2; ++x)
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            if (sameColour(bare.getPixelAt(x, y), theme::accent90()))
            {
                ++curvePixels;
                EXPECT_EQ(image.getPixelAt(x, y), bare.getPixelAt(x, y)) << x << ", " << y;
            }
    EXPECT_GT(curvePixels, 300);

    for (double x : { -0.9, -0.7, -0.4, -0.3, 0.3, 0.4, 0.7, 0.9 })
    {
        const auto p = layout.curvePixel(x, 0.75 * softClip(x));
        EXPECT_GT(brightness(pixel(image, p)), brightness(pixel(bare, p)) + 60) << x;
    }
}

// Beyond the covered input the curve is dimmed and dashed; the covered range is shaded.
TEST(Picture, ExtensionBeyondTheCoveredInputIsDrawnDifferently)
{
    PictureContent content;
    content.table = tableOf(softClip);
    content.covered = analysis::CoveredRange { -0.4, 1.0 };
    PictureLayout layout;
    const auto image = varenne_cli::renderPicture(content, 640, 640, &layout);
    const auto plot = layout.curvePlot;
    const float step = plot.getWidth() / 2.0f / 400.0f;

    // Near the curve in column x: whether the full curve colour and whether any of its tint.
    const auto near = [&](float px, const std::function<bool(juce::Colour)>& test)
    {
        const double x = (px - plot.getX()) / plot.getWidth() * 2.0 - 1.0;
        const int cy = juce::roundToInt(layout.curvePixel(x, softClip(x)).y);
        for (int y = cy - 4; y <= cy + 4; ++y)
            if (test(image.getPixelAt(juce::roundToInt(px), y)))
                return true;
        return false;
    };
    int coveredColumns = 0;
    for (float px = layout.curvePixel(-0.35, 0.0).x; px < layout.curvePixel(0.95, 0.0).x; px += step)
    {
        ++coveredColumns;
        EXPECT_TRUE(near(px, isCurveColour)) << "no solid curve at column " << px;
    }
    EXPECT_GT(coveredColumns, 200);

    int extensionColumns = 0;
    int tinted = 0;
    for (float px = layout.curvePixel(-0.95, 0.0).x; px < layout.curvePixel(-0.45, 0.0).x; px += 1.0f)
    {
        ++extensionColumns;
        EXPECT_FALSE(near(px, isCurveColour)) << "full curve colour in the extension at column " << px;
        tinted += near(px, isCurveTinted) ? 1 : 0;
    }
    // Dashes: drawn over part of the way, with gaps.
    EXPECT_GT(tinted, extensionColumns * 3 / 10);
    EXPECT_LT(tinted, extensionColumns * 9 / 10);

    // Shaded where covered, bare beyond (away from the curve and the grid).
    EXPECT_TRUE(sameColour(pixel(image, layout.curvePixel(0.25, -0.75)), theme::neutral14()));
    EXPECT_TRUE(sameColour(pixel(image, layout.curvePixel(-0.75, 0.75)), theme::neutral08()));
    EXPECT_NE(findText(layout,
                       juce::String::fromUTF8("covered input \xe2\x88\x92"
                                              "0.4 .. 1"),
                       Role::legend),
              nullptr);
    EXPECT_NE(findText(layout, "extended", Role::legend), nullptr);
}

struct Bar
{
    bool present = false;
    double topDb = 0.0;
    double centreX = 0.0;
};

// The bar of one colour in harmonic k's slot, read from the pixels: its top as a level on the
// panel's axis.
Bar readBar(const juce::Image& image, const PictureLayout& layout, int k, juce::Colour colour)
{
    const auto slot = layout.harmonicSlot(k).toNearestInt();
    const auto plot = layout.harmonicsPlot;
    Bar bar;
    int top = slot.getBottom();
    double sumX = 0.0;
    int count = 0;
    for (int y = slot.getY(); y < slot.getBottom() - 2; ++y)
        for (int x = slot.getX() + 1; x < slot.getRight() - 1; ++x)
            if (sameColour(image.getPixelAt(x, y), colour, 2))
            {
                top = std::min(top, y);
                sumX += x;
                ++count;
            }
    bar.present = count > 6;
    bar.topDb = (static_cast<float>(top) - plot.getY()) / plot.getHeight() * varenne_cli::harmonicsFloorDb;
    bar.centreX = count > 0 ? sumX / count : 0.0;
    return bar;
}

void expectBarsAt(const PictureContent& content, const std::vector<double>& expected, const char* name)
{
    PictureLayout layout;
    const auto [width, height] = varenne_cli::defaultPictureSize(content);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 640);
    const auto image = varenne_cli::renderPicture(content, width, height, &layout);
    ASSERT_GT(layout.harmonicsPlot.getHeight(), 200.0f);
    // Two pixels of the axis, in dB.
    const double tolerance = 2.0 * -varenne_cli::harmonicsFloorDb / layout.harmonicsPlot.getHeight();
    for (int k = 1; k <= 10; ++k)
    {
        const auto device = readBar(image, layout, k, theme::neutral66());
        const auto clone = readBar(image, layout, k, theme::accent90());
        const double level = expected[static_cast<size_t>(k - 1)];
        if (level < -95.0)
        {
            // Nothing to draw: no bar, or one at the panel's floor.
            EXPECT_TRUE(!device.present || device.topDb < -90.0) << name << " device " << k << " " << device.topDb;
            EXPECT_TRUE(!clone.present || clone.topDb < -90.0) << name << " clone " << k << " " << clone.topDb;
            continue;
        }
        ASSERT_TRUE(device.present) << name << " harmonic " << k;
        ASSERT_TRUE(clone.present) << name << " harmonic " << k;
        EXPECT_NEAR(device.topDb, level, tolerance) << name << " device " << k;
        EXPECT_NEAR(clone.topDb, level, tolerance) << name << " clone " << k;
        EXPECT_LT(device.centreX, clone.centreX) << name << " harmonic " << k; // the device's on the left
    }
}

// A symmetric curve on a sine: the fundamental and the odd harmonics, at their levels; nothing
// at the even ones.
TEST(Picture, HarmonicBarsOfASymmetricCurveAreTheOddOnes)
{
    const auto expected = fourierLevelsDb(softClip);
    for (size_t k = 1; k < 10; k += 2)
        ASSERT_LT(expected[k], -200.0); // even: none
    for (size_t k = 0; k < 10; k += 2)
        ASSERT_GT(expected[k], -80.0); // odd: all on the axis
    expectBarsAt(toneContent(softClip), expected, "tanh");
}

// An asymmetric curve adds the even harmonics.
TEST(Picture, HarmonicBarsOfAnAsymmetricCurveAddTheEvenOnes)
{
    const auto expected = fourierLevelsDb(asymmetricSoftClip);
    ASSERT_GT(expected[1], -40.0);
    ASSERT_GT(expected[3], -60.0);
    expectBarsAt(toneContent(asymmetricSoftClip), expected, "asymmetric");
}

// No text overlaps another, leaves the picture or covers a plot, at any size; from 480 pixels
// up every label is there, and text grows with the picture.
TEST(Picture, TextNeverOverlapsAndStaysReadableAtEverySize)
{
    auto content = toneContent(asymmetricSoftClip);
    content.covered = analysis::CoveredRange { -0.8, 1.0 };
    content.branchesDiffer = true;
    content.title.set(0, "a rather long curve file name for a device with a long name.tfunc");
    content.figures.set(0, "Device not static: rising and falling branches differ by 0.031 of the output's peak at "
                           "x = 0.42 (limit 0.020); the output's level drifted by 1.4 % from the start to the end "
                           "of the steady tone (limit 1.0 %)");
    const struct
    {
        int width, height;
        bool complete; // large enough for every label
    } sizes[] = { { 480, 480, true },  { 480, 640, true },   { 480, 1200, true },  { 640, 640, true },
                  { 1280, 640, true }, { 4096, 4096, true }, { 4096, 2048, true }, { 4096, 640, true },
                  { 480, 4096, true }, { 64, 64, false },    { 64, 4096, false },  { 4096, 64, false },
                  { 200, 150, false } };
    float titleHeightAt640 = 0.0f;
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        PictureLayout layout;
        const auto image = varenne_cli::renderPicture(content, size.width, size.height, &layout);
        ASSERT_EQ(image.getWidth(), size.width);
        ASSERT_EQ(image.getHeight(), size.height);
        const auto bounds = image.getBounds().toFloat();
        for (size_t i = 0; i < layout.texts.size(); ++i)
        {
            const auto& a = layout.texts[i];
            EXPECT_TRUE(bounds.contains(a.box)) << a.text;
            EXPECT_FALSE(a.box.intersects(layout.curvePlot)) << a.text;
            EXPECT_FALSE(a.box.intersects(layout.harmonicsPlot)) << a.text;
            for (size_t j = i + 1; j < layout.texts.size(); ++j)
                EXPECT_FALSE(a.box.intersects(layout.texts[j].box)) << a.text << " / " << layout.texts[j].text;
        }
        if (!size.complete)
            continue;

        std::map<Role, int> count;
        for (const auto& t : layout.texts)
            ++count[t.role];
        EXPECT_EQ(count[Role::title], 1);
        EXPECT_EQ(count[Role::axisLabel], 2);
        EXPECT_EQ(count[Role::heading], 1);
        EXPECT_EQ(count[Role::harmonicNumber], 10);
        // Five input ticks, the output's (-1.25 .. 1.25 in steps of 0.5: five) and six levels.
        EXPECT_EQ(layout.yExtent, 1.25);
        EXPECT_EQ(count[Role::tick], 5 + 5 + 6);
        // Curve, rising, falling, covered, extended, y = x; device, clone.
        EXPECT_EQ(count[Role::legend], 8);
        EXPECT_GE(count[Role::figure], 2);

        const auto title =
            std::find_if(layout.texts.begin(), layout.texts.end(), [](const auto& t) { return t.role == Role::title; });
        ASSERT_NE(title, layout.texts.end());
        if (size.width == 640)
            titleHeightAt640 = title->box.getHeight();
        if (size.width == 4096 && size.height == 4096)
            EXPECT_GT(title->box.getHeight(), 5.0f * titleHeightAt640);
    }
}

TEST(Picture, RenderingIsDeterministic)
{
    const auto content = toneContent(asymmetricSoftClip);
    const auto a = varenne_cli::renderPicture(content, 480, 640);
    const auto b = varenne_cli::renderPicture(content, 480, 640);
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        ASSERT_EQ(std::memcmp(da.getLinePointer(y), db.getLinePointer(y), static_cast<size_t>(da.lineStride)), 0)
            << "row " << y;
}

// A measurement's picture: its title, the pairs in the units of the curve the file holds (here
// placed at f(0) = 0), X's peak, the tone and the report's figures under the harmonics.
TEST(MeasurePicture, ShowsTheMeasurementsPairsAndFigures)
{
    varenne_cli::MeasureResult result;
    auto& capture = result.capture;
    capture.x = toneX();
    for (double x : capture.x)
        capture.y.push_back(asymmetricSoftClip(x) / 1.25);
    auto& fit = result.fits.fit;
    fit.estimate.smoothedTable = tableOf([](double x) { return asymmetricSoftClip(x) / 1.25; });
    fit.curve = analysis::placedAtZero(fit.estimate.smoothedTable);
    fit.placedAtZero = true;
    capture.peakX = 0.5;
    result.captureLength = 65536;
    result.covered = analysis::coveredInputRange(capture.x);
    result.fits.reproductionErrorDb = -45.24;
    varenne_cli::PreparedMeasurement prepared;
    prepared.settings.method = EstimationMethod::Mean;
    prepared.settings.smoothing = 30;
    prepared.recording.sampleRate = rate;
    for (double x : capture.x)
        prepared.recording.x.push_back(capture.peakX * x);
    prepared.recording.y = capture.y;
    const analysis::DeviceClone clone { rate, capture.peakX, 1.0, {}, {}, fit.curve };
    prepared.alignment.source = analysis::LatencySource::Marker;
    prepared.alignment.marker.delay = 4321.0;
    analysis::DeviceVerdict verdict;
    verdict.isStatic = false;
    verdict.reasons.push_back({ analysis::VerdictReason::Kind::Drift, 0.014, 0.0, 0.01 });
    verdict.hysteresis = 0.001;

    const auto content = varenne_cli::measurePicture(result, prepared, verdict, clone, "device.tfunc");
    EXPECT_EQ(content.title, juce::StringArray({ "device.tfunc", "Mean", "capture 64k", "smoothing 30" }));
    ASSERT_EQ(content.pairs.size(), capture.x.size());
    for (size_t i = 0; i < content.pairs.size(); i += 97)
        EXPECT_NEAR(content.pairs[i].y, analysis::evaluateCurve(result.table(), content.pairs[i].x), 1e-6) << i;
    EXPECT_FALSE(content.branchesDiffer);
    ASSERT_TRUE(content.peakXDbfs.has_value());
    EXPECT_NEAR(*content.peakXDbfs, -6.02, 0.01);
    ASSERT_TRUE(content.harmonics.measured);
    ASSERT_TRUE(content.toneHz.has_value());
    EXPECT_NEAR(*content.toneHz, toneHz, 0.01);
    ASSERT_EQ(content.figures.size(), 4);
    EXPECT_TRUE(content.figures[0].startsWith("Device not static: the output's level drifted by 1.4 %"))
        << content.figures[0];
    EXPECT_EQ(content.figures[1], "Reproduction error " + minus("45.2") + " dB");
    EXPECT_EQ(content.figures[2], "Delay: Y lags X by 4321.00 samples, from the probe's marker");
    EXPECT_EQ(content.figures[3], "Filters: not estimated");

    // The bars compare the device with its clone, filters and all: a high-pass after the curve
    // near the tone weakens the clone's fundamental against its harmonics, as apply --report plays it.
    auto filtered = clone;
    filtered.after.sections.push_back(analysis::bilinearHighPass(2.0 * pi * toneHz / rate, 0.0));
    const auto withFilter = varenne_cli::measurePicture(result, prepared, verdict, filtered, "device.tfunc");
    ASSERT_TRUE(withFilter.harmonics.measured);
    const auto expected = analysis::harmonicLevelsDb(filtered.play(prepared.recording.x), withFilter.harmonics.tone.omega,
                                                     analysis::comparedHarmonics);
    EXPECT_NEAR(withFilter.harmonics.cloneDb[1], expected[1], 1e-9);
    EXPECT_GT(withFilter.harmonics.cloneDb[1], content.harmonics.cloneDb[1] + 1.0);
    EXPECT_EQ(withFilter.harmonics.deviceDb, content.harmonics.deviceDb);

    // Not a steady tone: no harmonics, no figures.
    std::uint32_t state = 1;
    for (auto& x : capture.x)
    {
        state = state * 1664525u + 1013904223u;
        x = static_cast<double>(state) / 4294967296.0 - 0.5;
    }
    prepared.recording.x = capture.x;
    const auto noise = varenne_cli::measurePicture(result, prepared, verdict, clone, "device.tfunc");
    EXPECT_FALSE(noise.harmonics.measured);
    EXPECT_TRUE(noise.figures.isEmpty());
    EXPECT_EQ(varenne_cli::defaultPictureSize(noise), std::pair(640, 640));
}
} // namespace
