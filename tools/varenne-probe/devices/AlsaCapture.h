// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/CaptureRequest.h"
#include "devices/CapturedTake.h"

#include <ostream>

namespace varenne_cli
{
// The take through JUCE's ALSA device, on the channels --play-to and --record-from name.
// `chosenForNoJack`: ALSA was not asked for but taken because no JACK server runs.
CapturedTake captureOnAlsa(const CaptureRequest& request, bool chosenForNoJack, std::ostream& log);
} // namespace varenne_cli
