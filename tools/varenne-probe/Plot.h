// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CurveFile.h"
#include "Picture.h"
#include "audio_files/RecordingReader.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The picture `plot` draws of a curve file, over a recording's pairs when one is given (its X and
// Y as read, each divided by its peak). Fails when the recording's X or Y is silent.
PictureContent plotPicture(const juce::String& curveName, const CurveFile& curve,
                           const audio_files::Recording* scatter, const juce::String& scatterName);

// The "plot" subcommand.
int runPlotCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const plotHelp;
} // namespace varenne_cli
