// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/MeasureRecording.h"
#include "picture/Picture.h"
#include "measurement/ProbeMeasurement.h"
#include "analysis/DeviceClone.h"
#include "analysis/DeviceVerdict.h"

#include <optional>
#include <utility>

namespace varenne_cli
{
// The picture of a measurement: the curve over the pairs it was measured from, and when they
// are a steady tone the device's harmonics against its clone's (what `apply --report` plays on
// the same X) with the report's figures (the verdict, the reproduction error, the validation,
// the delay and the filters found). `curveName` heads the title.
PictureContent measurePicture(const MeasureResult& result, const PreparedMeasurement& prepared,
                              const analysis::DeviceVerdict& verdict, const analysis::DeviceClone& clone,
                              const juce::String& curveName);

// That picture as the PNG file `--plot` writes, at `size` or the picture's default size.
juce::MemoryBlock measurePicturePng(const MeasureResult& result, const PreparedMeasurement& prepared,
                                    const analysis::DeviceVerdict& verdict, const analysis::DeviceClone& clone,
                                    const juce::String& curveName,
                                    const std::optional<std::pair<int, int>>& size);
} // namespace varenne_cli
