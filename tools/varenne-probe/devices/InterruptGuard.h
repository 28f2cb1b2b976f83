// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>

namespace varenne_cli
{
// While the device is open, SIGINT and SIGTERM only ask the take to stop, so that the device is
// closed and JACK's connections are undone before the tool exits. A lost JACK server must not
// end the tool through SIGPIPE either.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();

    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Fails with exit code 128 + the signal once one came.
    static void check();

private:
    struct sigaction previousInterrupt
    {
    };
    struct sigaction previousTerminate
    {
    };
    struct sigaction previousPipe
    {
    };
};
} // namespace varenne_cli
