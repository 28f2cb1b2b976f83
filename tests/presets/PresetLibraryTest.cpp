// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetLibrary.h"

#include "tests/presets/TestFolders.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Saves, rescans and folder creation of a preset library are checked here against real files below
// the temporary root of each test. A test builds its library through makeLibrary, which fixes the
// bytes that a save will write, then calls savePreset, createUserFolder or rescan and compares the
// disk and the entries list with what it expects. The shared and user folders start out missing,
// so a test that needs files puts them there with write. Failed saves are held to a strict rule:
// the old file keeps its bytes and the list stays empty.
class PresetLibraryTest : public TemporaryFolderTest
{
protected:
    // The first callback owns a copy of data, so the library can ask for it long after this
    // function has returned. The other two are stubs: one ignores its arguments, the other returns
    // an empty string.
    std::unique_ptr<PresetLibrary> makeLibrary(juce::MemoryBlock data)
    {
        return std::make_unique<PresetLibrary>(
            shared, user, "tfunc", [data](juce::MemoryBlock& out) { out = data; },
            [](const void*, int, const juce::File&) {}, [] { return juce::String(); });
    }

    // The ASSERT macros need a function returning void, and a failure leaves only this helper: the
    // calling test goes on with the failure recorded.
    static void write(const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(file.replaceWithText(text));
    }

    // Looks for names starting with a dot directly in the folder, not in its subfolders. Tests
    // expect none after a save, so a temporary file left behind under such a name would show up.
    static juce::StringArray hiddenLeftovers(const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, ".*"))
            names.add(f.getFileName());
        return names;
    }

    // These are paths only. They are built after the base class member root and before SetUp
    // creates it, so nothing exists on disk yet.
    const juce::File shared = root.getChildFile("all users/Quenmark/Transfer Functions");
    const juce::File user = root.getChildFile("me/Quenmark/Transfer Functions");
    const juce::MemoryBlock newData = bytesOf("new preset bytes");
};
} // namespace

TEST_F(PresetLibraryTest, ConstructionCreatesNoFolderAndScansNothing)
{
    // A matching file must be there, or the empty list below would not prove that the constructor
    // skipped the scan.
    write(shared.getChildFile("a.tfunc"), "x");
    const auto library = makeLibrary(newData);

    EXPECT_FALSE(user.exists());
    EXPECT_TRUE(library->entries.isEmpty());
    EXPECT_EQ(library->fileExtension, "tfunc");
    EXPECT_EQ(library->sharedFolder, shared);
    EXPECT_EQ(library->userFolder, user);
}

TEST_F(PresetLibraryTest, SaveWritesTheDataAndRescans)
{
    const auto library = makeLibrary(newData);
    const auto file = user.getChildFile("Tube.tfunc");

    ASSERT_TRUE(library->savePreset(file));
    EXPECT_EQ(contentsOf(file), newData);
    // Stops the test unless there is exactly one entry, since the next lines read entry 0. The
    // test never calls rescan, so the entry has to come from savePreset.
    ASSERT_EQ(library->entries.size(), 1);
    EXPECT_EQ(library->entries[0].file, file);
    EXPECT_FALSE(library->entries[0].isShared);
    EXPECT_TRUE(hiddenLeftovers(user).isEmpty());
}

TEST_F(PresetLibraryTest, TheFirstSaveCreatesTheUserFolder)
{
    const auto library = makeLibrary(newData);
    ASSERT_FALSE(user.exists());
    // Both the user folder and Amps below it are missing, so the save has to create the whole
    // chain.
    const auto file = user.getChildFile("Amps/Tube.tfunc");

    ASSERT_TRUE(library->savePreset(file));
    EXPECT_EQ(contentsOf(file), newData);
}

TEST_F(PresetLibraryTest, CreateUserFolderMakesItWithItsParentsOnce)
{
    const auto library = makeLibrary(newData);
    ASSERT_FALSE(user.exists());
    EXPECT_TRUE(library->createUserFolder());
    EXPECT_TRUE(user.isDirectory());
    // The folder exists by now, and that counts as success too.
    EXPECT_TRUE(library->createUserFolder());
}

TEST_F(PresetLibraryTest, SaveReplacesAnExistingFile)
{
    const auto library = makeLibrary(newData);
    const auto file = user.getChildFile("Tube.tfunc");
    // The old text has 34 bytes and the new data 16, so overwriting in place without truncating
    // would leave 18 old bytes at the end and fail the comparison.
    write(file, "an older and longer preset content");

    ASSERT_TRUE(library->savePreset(file));
    EXPECT_EQ(contentsOf(file), newData);
}

TEST_F(PresetLibraryTest, SaveIntoTheSharedFolderLandsAtTheSameRelativePlaceForTheUser)
{
    const auto library = makeLibrary(newData);
    const auto chosen = shared.getChildFile("Factory/Amps/Tube.tfunc");

    ASSERT_TRUE(library->savePreset(chosen));
    // Only the base folder is swapped: Factory/Amps/Tube.tfunc stays the same below the user
    // folder.
    EXPECT_EQ(contentsOf(user.getChildFile("Factory/Amps/Tube.tfunc")), newData);
    EXPECT_FALSE(chosen.exists());
    EXPECT_FALSE(shared.exists());
}

TEST_F(PresetLibraryTest, SaveWithoutDataKeepsTheExistingFile)
{
    const auto file = user.getChildFile("Tube.tfunc");
    const auto old = bytesOf("old");

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<PresetLibrary>()> make;
    };

    const std::vector<Case> cases {
        { "empty data", [&] { return makeLibrary({}); } },
        { "no data callback",
          [&]
          {
              auto library = makeLibrary(newData);
              // Cleared after construction, so savePreset has to report failure without any
              // callback to ask.
              library->getPresetData = nullptr;
              return library;
          } },
    };

    for (const auto& c : cases)
    {
        write(file, "old");
        const auto library = c.make();
        EXPECT_FALSE(library->savePreset(file)) << c.name;
        EXPECT_EQ(contentsOf(file), old) << c.name;
        // Tube.tfunc is on disk and a rescan would list it, so an empty list shows that a failed
        // save does not rescan.
        EXPECT_TRUE(library->entries.isEmpty()) << c.name;
    }
}

TEST_F(PresetLibraryTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not restrict root";

    const auto library = makeLibrary(newData);
    const auto file = user.getChildFile("Tube.tfunc");
    write(file, "old");
    // Only the folder loses its write permission. Creating or renaming files in it fails, while
    // writing straight into Tube.tfunc would still work and destroy the old content. TearDown
    // lifts the restriction before deleting.
    ASSERT_TRUE(user.setReadOnly(true));

    EXPECT_FALSE(library->savePreset(file));
    EXPECT_EQ(contentsOf(file), bytesOf("old"));
    EXPECT_TRUE(library->entries.isEmpty());
}

// A write cut short (here by the file-size limit, as a full disk would) must not replace the
// old file with a truncated one.
TEST_F(PresetLibraryTest, AWriteCutShortKeepsTheOldFile)
{
    juce::MemoryBlock big(64 * 1024);
    big.fillWith(0x5A);
    const auto library = makeLibrary(big);
    const auto file = user.getChildFile("Tube.tfunc");
    write(file, "old");

    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit returns an error that savePreset can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit drops, to 1024 bytes against 65536 bytes of data. The hard limit stays,
    // so the old value can be restored without privileges.
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool saved_ok = library->savePreset(file);

    // The limit holds for the whole process, so it is lifted before the checks below, whose
    // reports may be written to a file as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(contentsOf(file), bytesOf("old"));
    EXPECT_TRUE(hiddenLeftovers(user).isEmpty()) << hiddenLeftovers(user).joinIntoString(", ");
    EXPECT_TRUE(library->entries.isEmpty());
}

TEST_F(PresetLibraryTest, SaveOntoAFolderOrBelowAFileFails)
{
    const auto library = makeLibrary(newData);
    const auto folderTarget = user.getChildFile("IsAFolder.tfunc");
    // The inner folder keeps the target from being empty, so neither a plain rename nor a plain
    // delete could put a file in its place.
    ASSERT_TRUE(folderTarget.getChildFile("inner").createDirectory().wasOk());
    const auto plainFile = user.getChildFile("plain");
    write(plainFile, "old");

    EXPECT_FALSE(library->savePreset(folderTarget));
    EXPECT_TRUE(folderTarget.getChildFile("inner").isDirectory());

    EXPECT_FALSE(library->savePreset(plainFile.getChildFile("x.tfunc")));
    EXPECT_EQ(contentsOf(plainFile), bytesOf("old"));
}

TEST_F(PresetLibraryTest, RescanListsMatchingFilesOfBothFoldersSortedByPath)
{
    const auto library = makeLibrary(newData);

    // Hidden files and files in subfolders are listed, notes.txt is not. The name plaintfunc is
    // expected too, so the match is on the ending and needs no dot.
    for (const auto* path : { "b.tfunc", "Sub/a.tfunc", ".hidden.tfunc", "A.tfunc", "notes.txt", "plaintfunc" })
        write(shared.getChildFile(path), "x");
    for (const auto* path : { "z.tfunc", "Deep/er/m.tfunc", "c.tfunc.bak" })
        write(user.getChildFile(path), "x");
    // A folder with a matching name must not be listed, as only files count.
    ASSERT_TRUE(user.getChildFile("folder.tfunc").createDirectory().wasOk());

    // An entry for a file that does not exist shows that rescan replaces the list and does not add
    // to it.
    library->entries.add(PresetEntry { root.getChildFile("stale.tfunc"), false });
    library->rescan();

    struct Expected
    {
        juce::File file;
        bool isShared;
    };

    // Case-sensitive paths on Linux: capitals sort before lower case.
    const std::vector<Expected> expected {
        { shared.getChildFile(".hidden.tfunc"), true }, { shared.getChildFile("A.tfunc"), true },
        { shared.getChildFile("Sub/a.tfunc"), true },   { shared.getChildFile("b.tfunc"), true },
        { shared.getChildFile("plaintfunc"), true },    { user.getChildFile("Deep/er/m.tfunc"), false },
        { user.getChildFile("z.tfunc"), false },
    };

    ASSERT_EQ(library->entries.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < library->entries.size(); ++i)
    {
        EXPECT_EQ(library->entries[i].file, expected[static_cast<std::size_t>(i)].file) << i;
        EXPECT_EQ(library->entries[i].isShared, expected[static_cast<std::size_t>(i)].isShared) << i;
    }
}

TEST_F(PresetLibraryTest, RescanWithoutFoldersLeavesNoEntries)
{
    const auto library = makeLibrary(newData);
    ASSERT_TRUE(user.deleteRecursively());
    library->entries.add(PresetEntry { root.getChildFile("stale.tfunc"), false });

    library->rescan();
    EXPECT_TRUE(library->entries.isEmpty());
}
