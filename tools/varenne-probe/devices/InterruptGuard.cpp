// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/InterruptGuard.h"

#include "CliError.h"

namespace varenne_cli
{
namespace
{
// Turns SIGINT and SIGTERM into a number that ordinary code polls. The handler does nothing but
// store it, and check() throws from the polling code, so the stack unwinds and destructors run
// before the tool exits. The constructor saves the previous signal actions and the destructor puts
// them back.
volatile std::sig_atomic_t interruptSignal = 0;

extern "C" void onInterrupt(int signal)
{
    interruptSignal = signal;
}
} // namespace

InterruptGuard::InterruptGuard()
{
    interruptSignal = 0;
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

void InterruptGuard::check()
{
    // The number stays set after the throw, so a later call throws again; SIGINT, which is 2,
    // gives exit code 130.
    if (const int signal = interruptSignal; signal != 0)
        throw CliError(juce::String("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                           ": the device was stopped and nothing was written",
                       128 + signal);
}
} // namespace varenne_cli
