// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message-loop step: not in its public headers, and the modal loop helpers that
// wrap it are compiled out of this build.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace varenne_cli
{
bool runMessageLoopUntil(const std::function<bool()>& done, double timeoutMs,
                         const std::function<void(int seconds)>& onSecond)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    int secondsReported = 0;
    while (!done())
    {
        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (elapsed > timeoutMs)
            return false;
        if (onSecond && static_cast<int>(elapsed / 1000.0) > secondsReported)
            onSecond(++secondsReported);
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}
} // namespace varenne_cli
