// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace varenne_cli
{
// The "apply" subcommand: waveshapes a signal with a measured curve the way the measurement saw
// its input. The signal is divided by its peak (the largest magnitude over all channels, so a
// stereo image is kept), which maps its peak to x = +-1, and each sample becomes the curve's
// value there (linear interpolation between table entries). The output is the table's value
// unscaled: the curve's peak of 1 is full scale. The file is streamed twice (peak, then
// shaping), so memory does not grow with its length.
int runApplyCommand(const juce::StringArray& args, std::ostream& out, std::ostream& err);

extern const char* const applyHelp;
} // namespace varenne_cli
