// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace varenne_cli
{
bool runMessageLoopUntil(const std::function<bool()>& done, double timeoutMs,
                         const std::function<void(int seconds)>& onSecond)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const double start = juce::Time::getMillisecondCounterHiRes();
    int secondsReported = 0;
    while (!done())
    {
        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (elapsed > timeoutMs)
            return false;
        if (onSecond && static_cast<int>(elapsed / 1000.0) > secondsReported)
            onSecond(++secondsReported);
        // A zero-length run delivers one waiting message, or sleeps a millisecond if none waits.
        messageManager->runDispatchLoopUntil(0);
    }
    return true;
}
} // namespace varenne_cli
