// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CurveFile.h"
#include "picture/Picture.h"
#include "audio_files/RecordingReader.h"

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace varenne_cli
{
// The X/Y pairs `plot --scatter` draws behind the curve.
struct ScatterPairs
{
    std::vector<double> x; // each divided by its peak
    std::vector<double> y;
    double peakX = 0.0;      // X's peak before that, of full scale; 0 when unknown
    double sampleRate = 0.0; // 0 when unknown
    juce::String name;       // of the recording
};

// The picture `plot` draws of a curve file, over the pairs when they are given: the input range
// they cover and, when their X is a steady tone, the harmonics of their Y against the curve's.
PictureContent plotPicture(const juce::String& curveName, const CurveFile& curve, const ScatterPairs* scatter);

// The "plot" subcommand.
int runPlotCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const plotHelp;
} // namespace varenne_cli
