// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry point for tests that need JUCE: the calling thread becomes the message
// thread for the whole run, and the process gets a home folder of its own.
#include "TestHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    enterTestHome();
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    leaveTestHome();
    return result;
}
