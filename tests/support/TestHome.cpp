// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHome.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File& home()
{
    // Built on the first call and shared by the functions below; an empty File until
    // enterTestHome() assigns it.
    static juce::File folder;
    return folder;
}
} // namespace

juce::File testHome()
{
    return home();
}

void enterTestHome()
{
    home() = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile("varenne-test-home-" + juce::String(static_cast<int>(getpid())));
    // Process ids get reused, so a folder of this name may remain from an earlier run.
    home().deleteRecursively();
    const auto config = home().getChildFile(".config");
    config.createDirectory();
    setenv("HOME", home().getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
}

void leaveTestHome()
{
    home().deleteRecursively();
}
