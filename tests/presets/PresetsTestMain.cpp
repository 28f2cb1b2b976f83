// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the preset tests with HOME and XDG_CONFIG_HOME inside a temporary folder that is
// removed afterwards, so settings and preset folders never reach the real user folders.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/varenne-presets-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }

    const std::string root = pattern;
    const std::string home = root + "/home";
    const std::string configHome = root + "/config";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);

    testing::InitGoogleTest(&argc, argv);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::File(home).createDirectory();
        juce::File(configHome).createDirectory();
        result = RUN_ALL_TESTS();
        juce::File(root).deleteRecursively();
    }
    return result;
}
