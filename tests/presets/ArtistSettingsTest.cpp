// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/ArtistSettings.h"

#include "presets/ApplicationDataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Runs inside the test main's temporary XDG_CONFIG_HOME; each test starts without settings.
class ArtistSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The whole Quenmark folder is deleted below, so the configuration folder must lie inside
        // the system's temporary directory and not be the user's own.
        ASSERT_TRUE(juce::File(std::getenv("XDG_CONFIG_HOME"))
                        .isAChildOf(juce::File::getSpecialLocation(juce::File::tempDirectory)));
        quenmark.deleteRecursively();
    }
    void TearDown() override { quenmark.deleteRecursively(); }

    // Puts raw text in the settings file, bypassing the save functions, so that tests can store
    // content those would not write. The folder is created first because SetUp has removed it.
    void writeSettings(const juce::String& xml)
    {
        ASSERT_TRUE(quenmark.createDirectory().wasOk());
        ASSERT_TRUE(artistSettingsFile().replaceWithText(xml));
    }

    // Initialised when the fixture is constructed, before SetUp runs, so XDG_CONFIG_HOME must
    // already be in place by then.
    const juce::File quenmark = userApplicationDataFolder().getChildFile("Quenmark");
};
} // namespace

TEST_F(ArtistSettingsTest, FileLivesUnderTheUserApplicationDataFolder)
{
    EXPECT_EQ(artistSettingsFile(),
              juce::File(std::getenv("XDG_CONFIG_HOME")).getChildFile("Quenmark/artist-settings.xml"));
}

TEST_F(ArtistSettingsTest, OptionsAreThoseOfTheSettingsFile)
{
    const auto options = artistSettingsOptions();
    EXPECT_EQ(options.applicationName, "artist-settings");
    EXPECT_EQ(options.filenameSuffix, ".xml");
    EXPECT_EQ(options.folderName, "Quenmark");
    EXPECT_FALSE(options.commonToAllUsers);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    // Changes may wait three seconds before they reach the disk on their own, so a save that must
    // be visible at once has to write explicitly.
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(openArtistSettings()->getFile(), artistSettingsFile());
}

TEST_F(ArtistSettingsTest, WithoutAFileReadsGiveDefaultsAndCreateNothing)
{
    EXPECT_EQ(loadArtistName(), "");
    EXPECT_FALSE(loadDoNotAskAgain());
    // Destroying a properties object saves pending changes. Nothing was changed here, so neither
    // the file nor its folder may appear.
    openArtistSettings().reset();
    EXPECT_FALSE(quenmark.exists());
}

TEST_F(ArtistSettingsTest, SavedNameIsStoredUnchangedAndWrittenAtOnce)
{
    // Outer spaces would reveal trimming, the quotes and ampersand need XML escaping, and the
    // first letter is not ASCII.
    const auto name = juce::String::fromUTF8("  Åsa \"Lind\" & co ");
    saveArtistName(name);

    // The file is parsed directly, with no wait for the delayed save, which shows that
    // saveArtistName() has already written it.
    const auto xml = juce::parseXML(artistSettingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PROPERTIES"));
    const auto* value = xml->getChildByAttribute("name", "artistName");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->hasTagName("VALUE"));
    EXPECT_EQ(value->getStringAttribute("val"), name);

    EXPECT_EQ(loadArtistName(), name);
    EXPECT_FALSE(loadDoNotAskAgain());
}

TEST_F(ArtistSettingsTest, DoNotAskAgainPersistsBesideTheName)
{
    saveArtistName("A");
    // The second save must keep what the first one stored, so both values are checked afterwards.
    setDoNotAskAgain();

    EXPECT_TRUE(loadDoNotAskAgain());
    EXPECT_EQ(loadArtistName(), "A");
    const auto xml = juce::parseXML(artistSettingsFile());
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(xml->getChildByAttribute("name", "doNotAskAgain"), nullptr);
    EXPECT_EQ(xml->getChildByAttribute("name", "doNotAskAgain")->getStringAttribute("val"), "1");
}

TEST_F(ArtistSettingsTest, DoNotAskAgainIsTrueForNonZeroIntegers)
{
    struct Case
    {
        const char* stored;
        bool expected;
    };

    // The stored text is read as an integer: "-1" is not zero and so counts as true, while "yes"
    // contains no digits and reads as 0.
    for (const auto& c : { Case { "1", true }, Case { "2", true }, Case { "-1", true }, Case { "0", false },
                           Case { "", false }, Case { "yes", false } })
    {
        writeSettings(juce::String("<PROPERTIES><VALUE name=\"doNotAskAgain\" val=\"") + c.stored +
                      "\"/></PROPERTIES>");
        EXPECT_EQ(loadDoNotAskAgain(), c.expected) << c.stored;
    }
}

TEST_F(ArtistSettingsTest, UnreadableFileReadsAsDefaults)
{
    writeSettings("this is not xml \x01\x02");
    EXPECT_EQ(loadArtistName(), "");
    EXPECT_FALSE(loadDoNotAskAgain());
}

TEST_F(ArtistSettingsTest, ValueWrittenByOneObjectIsSeenByTheNextRead)
{
    // Opened before the save, this object holds the values of that moment. Loading opens the file
    // afresh and gets "B", while this one goes on returning its old, empty value.
    const auto first = openArtistSettings();
    saveArtistName("B");
    EXPECT_EQ(loadArtistName(), "B");
    EXPECT_EQ(first->getValue("artistName"), "");
}
