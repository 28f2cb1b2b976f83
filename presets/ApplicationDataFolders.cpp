// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ApplicationDataFolders.h"

#include <cstdlib>

juce::File userApplicationDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // An unset or relative value falls through to JUCE's own folder below. The absolute-path test
    // comes first because juce::File must be constructed from a full path.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"))
    {
        const auto path = juce::String::fromUTF8(configHome);
        if (juce::File::isAbsolutePath(path))
            return juce::File(path);
    }
#endif
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

juce::File commonApplicationDataFolder()
{
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory);
}
