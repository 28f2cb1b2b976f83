// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessagePump.h"

#include <juce_events/juce_events.h>

bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        // A zero-length run delivers one waiting message, or sleeps a millisecond if none waits.
        messageManager->runDispatchLoopUntil(0);
    }
    return true;
}

void pumpMessagesFor(int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    pumpMessagesUntil([deadline] { return juce::Time::getMillisecondCounterHiRes() > deadline; }, milliseconds + 1000);
}
