// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analysis/DeviceClone.h"

#include <juce_core/juce_core.h>

namespace varenne_cli
{
// The clone as the report describes it: its rate, X's peak (the curve's input of 1), the
// curve's output of 1 in Y's units and both filters, each as its gain, its second-order
// sections [b0, b1, b2, a1, a2] and its impulse response with the delay of its first tap. The
// curve itself is the .tfunc's.
juce::var cloneJson(const analysis::DeviceClone& clone);

// The clone a report describes, without its curve. Fails with one line naming the file when it
// cannot be read, is no measure report or holds a number that is not finite or out of range.
analysis::DeviceClone readCloneReport(const juce::File& report);
} // namespace varenne_cli
