// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/CaptureRequest.h"
#include "devices/CapturedTake.h"

#include <ostream>

namespace varenne_cli
{
// Plays the probe signal on the output and records the input in the same full-duplex stream,
// sample-locked, with a progress line each second on `log`. Fails with one line when the
// device cannot be opened as asked, when a dropout (an xrun, or a gap in the stream's sample
// count) happens, when the stream stops or, on JACK, the server goes or a connection is broken
// during the take; SIGINT and SIGTERM stop it with exit code 128 + the signal. The device is
// closed before it returns or fails: on JACK everything it connected is gone again.
CapturedTake captureProbeReturn(const CaptureRequest& request, std::ostream& log);
} // namespace varenne_cli
