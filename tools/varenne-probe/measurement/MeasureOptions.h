// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"
#include "measurement/MeasureRecording.h"
#include "audio_files/RecordingReader.h"

#include <vector>

namespace varenne_cli
{
// The options measure and plot --scatter share: how the take is read, aligned and measured.
struct MeasureOptions
{
    MeasureSettings settings;
    audio_files::TakeRequest take;
    bool latencyGiven = false;
    bool automaticMethod = true; // both methods estimate, the better one is written
};
extern const std::vector<OptionSpec> measurementOptionSpecs;
MeasureOptions measureOptionsFrom(const Arguments& arguments);
} // namespace varenne_cli
