// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/CaptureRequest.h"
#include "devices/CapturedTake.h"

#include <ostream>

namespace varenne_cli
{
// The take through JUCE's JACK device, with the tool's ports connected to the route and to
// nothing else while it runs; a server that goes, a connection made or broken, or cycles the
// tool's client missed refuse it.
CapturedTake captureOnJack(const CaptureRequest& request, std::ostream& log);
} // namespace varenne_cli
