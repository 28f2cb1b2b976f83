// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ApplicationDataFolders.h"
#include "presets/PresetFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Sets or unsets XDG_CONFIG_HOME for one scope.
class ScopedConfigHome
{
public:
    // A null value unsets the variable, while an empty string sets it to empty; the cases below
    // need both.
    explicit ScopedConfigHome(const char* value)
    {
        // The old value is copied into a string because setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            saved = old;
        if (value != nullptr)
            setenv("XDG_CONFIG_HOME", value, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    ~ScopedConfigHome() { setenv("XDG_CONFIG_HOME", saved.c_str(), 1); }

private:
    std::string saved;
};

// Reads HOME directly, so the expected path does not come from the function under test.
juce::File home()
{
    return juce::File(std::getenv("HOME"));
}
} // namespace

TEST(ApplicationDataFolders, UserFolderFollowsXdgConfigHomeWhenAbsolute)
{
    struct Case
    {
        const char* configHome;
        juce::File expected;
    };

    // Only an absolute path is taken as given. Unset, empty and relative values all fall back to
    // .config in the home folder.
    const Case cases[] {
        { "/tmp/varenne-elsewhere/config", juce::File("/tmp/varenne-elsewhere/config") },
        { nullptr, home().getChildFile(".config") },
        { "", home().getChildFile(".config") },
        { "relative/config", home().getChildFile(".config") },
    };

    for (const auto& c : cases)
    {
        // The guard needs a name: an unnamed temporary would restore the variable before the next
        // line read it.
        const ScopedConfigHome scoped(c.configHome);
        EXPECT_EQ(userApplicationDataFolder(), c.expected) << (c.configHome ? c.configHome : "(unset)");
    }
}

TEST(ApplicationDataFolders, PresetFoldersAreQuenmarkTransferFunctionsUnderBothBases)
{
    // Both sides are computed under the same environment, so this holds whatever XDG_CONFIG_HOME
    // is set to.
    const auto folders = getPresetFolders();
    EXPECT_EQ(folders.userFolder, userApplicationDataFolder().getChildFile("Quenmark/Transfer Functions"));
    EXPECT_EQ(folders.sharedFolder, commonApplicationDataFolder().getChildFile("Quenmark/Transfer Functions"));
    EXPECT_EQ(commonApplicationDataFolder(),
              juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory));
}
