// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/CaptureAnalysis.h"
#include "analysis/HarmonicLevels.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <utility>
#include <vector>

namespace varenne_cli
{
// Input/output pairs, each in units of its channel's peak, in the order they were recorded.
using ScatterPoints = std::vector<juce::Point<double>>;

// At most this many pairs are drawn, evenly picked.
constexpr size_t maxScatterPoints = 200000;

// The harmonics panel shows levels from 0 dB down to this.
constexpr double harmonicsFloorDb = -100.0;

// What the picture of a measurement shows.
struct PictureContent
{
    juce::StringArray title;                       // its parts, joined by " · " on the title line
    std::vector<double> table;                     // the curve over -1 .. 1 of X's peak, in units of Y's peak
    ScatterPoints pairs;                           // drawn as faint dots behind the curve
    bool branchesDiffer = false;                   // the pairs of rising and of falling X drawn apart
    std::optional<double> peakXDbfs;               // X's peak, when known
    std::optional<analysis::CoveredRange> covered; // beyond it the curve is drawn as extended
    analysis::HarmonicComparison harmonics;        // the harmonics panel, when measured
    std::optional<double> toneHz;                  // the tone's frequency, when the sample rate is known
    juce::StringArray figures;                     // lines under the harmonics
};

// 640x640 for the curve alone, 1280x640 with the harmonics panel beside it.
std::pair<int, int> defaultPictureSize(const PictureContent& content);

// Where the picture placed its parts: every text drawn (none overlaps another or a plot) and
// the plots' axes.
struct PictureLayout
{
    enum class TextRole
    {
        title,
        tick,
        axisLabel,
        legend,
        heading,
        harmonicNumber,
        figure
    };
    struct Text
    {
        juce::String text;
        juce::Rectangle<float> box;
        TextRole role;
    };
    std::vector<Text> texts;

    // The curve's axes: input -1 .. 1 from left to right, output yExtent .. -yExtent from top
    // to bottom.
    juce::Rectangle<float> curvePlot;
    double yExtent = 1.0;
    // The harmonics' axes (empty without the panel): 0 dB at the top, harmonicsFloorDb at the
    // bottom; harmonic k in the k-th of comparedHarmonics equal slots from the left.
    juce::Rectangle<float> harmonicsPlot;

    juce::Point<float> curvePixel(double x, double y) const;
    float levelPixel(double db) const;
    juce::Rectangle<float> harmonicSlot(int harmonic) const;
};

// The picture at the given size. Deterministic: the same content and size give the same pixels.
juce::Image renderPicture(const PictureContent& content, int width, int height, PictureLayout* layout = nullptr);

// A number as the picture prints it, to two decimals at most: "−0.5", "0", "1", "−20".
juce::String tickText(double value);

// A PNG file image of the picture.
juce::MemoryBlock encodePng(const juce::Image& image);
} // namespace varenne_cli
