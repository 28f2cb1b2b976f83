// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry point for tests that need JUCE: the calling thread becomes the message
// thread for the whole run.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
