// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/HardwareCapture.h"

#include "devices/AlsaCapture.h"
#include "devices/InterruptGuard.h"
#include "devices/JackCapture.h"
#include "devices/JackServer.h"

namespace varenne_cli
{
CapturedTake captureProbeReturn(const CaptureRequest& request, std::ostream& log)
{
    // Installed before any device is opened and removed after the last is closed.
    const InterruptGuard interrupts;
    const bool jack = request.api ? *request.api == AudioApi::jack
                                  : request.connectOutput || request.connectInput || jackServerRuns();
    auto take = jack ? captureOnJack(request, log) : captureOnAlsa(request, !request.api, log);
    // A signal that came as the take ended still means: write nothing.
    InterruptGuard::check();
    return take;
}
} // namespace varenne_cli
