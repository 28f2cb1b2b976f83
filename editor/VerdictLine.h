// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/FrozenCurveVerdict.h"

#include <juce_core/juce_core.h>

// The frozen curve's judgement in one line of the help strip: static or not with the main
// reason, the reproduction error, the input range covered, the better method when there is
// one, the filters around the curve when the capture is a steady tone, and the clone's ESR on
// the captured pairs the curve was not fitted on when there are any.
juce::String verdictLine(const FrozenCurveVerdict& verdict);
