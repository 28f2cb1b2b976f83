// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message-loop step (not in its public headers; the modal loop helpers that wrap
// it are compiled out of a plug-in build).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

void pumpMessagesFor(int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    pumpMessagesUntil([deadline] { return juce::Time::getMillisecondCounterHiRes() > deadline; }, milliseconds + 1000);
}
