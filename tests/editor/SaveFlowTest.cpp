// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"
#include "TestHome.h"

#include "presets/ArtistSettings.h"
#include "presets/PresetCodec.h"

using namespace editor_test;

namespace
{
// Stands in for the native save dialog: records each request and answers at once.
struct ChooserStub
{
    // The handler keeps a pointer to this stub, so the stub must stay in place while the editor
    // can still ask. It calls onChosen before returning, which lets tests check the written file
    // right after the key press.
    void install(PluginProcessorEditor& editor)
    {
        editor.saveFileChooser = [this](const SaveFileRequest& request, std::function<void(const juce::File&)> onChosen)
        {
            requests.push_back(request);
            onChosen(answer);
        };
    }

    std::vector<SaveFileRequest> requests;
    juce::File answer; // empty: the user cancels
};

class SaveFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Never touch a real user's settings: the test main points HOME at a folder of its own.
        const auto settings = artistSettingsFile();
        // This has to come before the deletion below: a fatal failure here ends the setup with the
        // file untouched.
        ASSERT_TRUE(settings.isAChildOf(testHome())) << settings.getFullPathName();
        // Without stored settings there is no artist name, so the first save of a test asks for
        // one.
        settings.deleteFile();
        // createTempFile only picks an unused name; the folder itself is made by the next call.
        outputFolder = juce::File::createTempFile("editor-save");
        outputFolder.createDirectory();

        f = std::make_unique<EditorFixture>();
        chooser.install(*f->editor);
        f->click(Access::freeze(*f->editor)); // frozen without a capture: enough to save
        ASSERT_TRUE(Access::isFrozen(*f->editor));
    }

    void TearDown() override
    {
        // The editor goes first, while the chooser stub its handler points to still exists and
        // before the folder is removed.
        f.reset();
        outputFolder.deleteRecursively();
        artistSettingsFile().deleteFile();
    }

    void pressCtrlS() { EXPECT_TRUE(f->editor->keyPressed(ctrlS, nullptr)); }

    ArtistNameDialogOverlay* overlay() { return Access::artistOverlay(*f->editor); }

    // Counts the overlays that are really children of the window, so one left behind is found even
    // if overlay() returns null. Pending messages are handled first.
    int overlaysInWindow()
    {
        pumpMessagesFor(10);
        return countChildrenOfType<ArtistNameDialogOverlay>(*f->editor);
    }

    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    const juce::KeyPress ctrlS { 's', juce::ModifierKeys::commandModifier, 's' };
    std::unique_ptr<EditorFixture> f;
    ChooserStub chooser;
    juce::File outputFolder;
};

// Each dialog mode has its own buttons, so one that was never created counts as not shown, the
// same as a hidden one.
bool buttonShown(const std::unique_ptr<ui_core::TextButton>& button)
{
    return button != nullptr && button->isVisible();
}
} // namespace

TEST_F(SaveFlow, AsksForTheNameInSaveModeAndEveryAnswerLeadsToTheChooser)
{
    // storedName and storedDontAsk are what the settings hold after the answer. nextSaveAsks is
    // true when neither a name nor the "don't ask" choice was stored, so the following save opens
    // the dialog again.
    struct Case
    {
        const char* name;
        std::function<void(ArtistNameDialogOverlay&)> answer;
        juce::String storedName;
        bool storedDontAsk;
        bool nextSaveAsks;
    };
    const auto type = [](ArtistNameDialogOverlay& o, const char* text) { o.dialog.nameEditor.setText(text, false); };
    const Case cases[] = {
        { "Save with a name",
          [&](ArtistNameDialogOverlay& o)
          {
              type(o, "Ada Lovelace");
              o.dialog.saveButton->triggerClick();
          },
          "Ada Lovelace", false, false },
        { "Return submits",
          [&](ArtistNameDialogOverlay& o)
          {
              type(o, "  spaced  ");
              // The name is stored as typed, with its outer spaces.
              o.dialog.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
          },
          "  spaced  ", false, false },
        { "Save with nothing typed", [](ArtistNameDialogOverlay& o) { o.dialog.saveButton->triggerClick(); }, "", false,
          true },
        { "Skip", [](ArtistNameDialogOverlay& o) { o.dialog.skipButton->triggerClick(); }, "", false, true },
        { "Don't Ask Again", [](ArtistNameDialogOverlay& o) { o.dialog.dontAskAgainButton->triggerClick(); }, "", true,
          false },
        { "Escape",
          [&](ArtistNameDialogOverlay& o)
          {
              type(o, "typed but not saved");
              o.dialog.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
          },
          "", false, true },
        { "Click on the dimmed area",
          [](ArtistNameDialogOverlay& o)
          {
              const juce::Point<int> corner { 5, 5 };
              // Calling mouseDown directly skips hit testing, so this first proves that a real
              // click at this point would reach the overlay.
              ASSERT_EQ(o.getComponentAt(corner), &o) << "the click lands on the overlay, not the controls";
              o.mouseDown(mouseEventAt(o, corner.toFloat()));
          },
          "", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts with no name and no "don't ask" choice; otherwise an earlier answer
        // would keep the dialog from opening.
        artistSettingsFile().deleteFile();
        chooser.requests.clear();

        pressCtrlS();
        auto* o = overlay();
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(chooser.requests.empty()) << "the chooser waits for the dialog";
        EXPECT_TRUE(buttonShown(o->dialog.saveButton));
        EXPECT_TRUE(buttonShown(o->dialog.skipButton));
        EXPECT_TRUE(buttonShown(o->dialog.dontAskAgainButton));
        EXPECT_FALSE(buttonShown(o->dialog.cancelButton));
        EXPECT_EQ(o->getBounds(), f->editor->getLocalBounds());

        c.answer(*o);
        // triggerClick posts its click as a message, so the answer takes effect during this pump
        // and not in the call above.
        pumpMessagesFor(10);
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_EQ(overlaysInWindow(), 0);
        // One request is expected for every answer, Escape and the outside click included: they
        // give up the name, not the save.
        EXPECT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(loadArtistName(), c.storedName);
        EXPECT_EQ(loadDoNotAskAgain(), c.storedDontAsk);

        pressCtrlS();
        EXPECT_EQ(overlay() != nullptr, c.nextSaveAsks);
        // The list still holds the request of the first save. If the dialog opens again the
        // chooser waits and the count stays at 1; otherwise the second request arrives at once and
        // makes it 2.
        EXPECT_EQ(chooser.requests.size(), c.nextSaveAsks ? 1u : 2u);
        if (overlay() != nullptr)
            overlay()->dialog.skipButton->triggerClick();
        // Closes the dialog that Skip has just dismissed, so the next case begins without an
        // overlay. The request this adds is cleared there.
        pumpMessagesFor(10);
    }
}

TEST_F(SaveFlow, ShiftReturnInTheNameFieldDoesNotSubmit)
{
    pressCtrlS();
    ASSERT_NE(overlay(), nullptr);
    // With a name in the field, a wrong submit would show in the stored name as well as in the
    // closed overlay.
    overlay()->dialog.nameEditor.setText("Ada", false);
    overlay()->dialog.nameEditor.keyPressed(
        juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    // Gives a close or save that was merely posted the chance to happen, so the checks below would
    // notice it.
    pumpMessagesFor(10);
    EXPECT_NE(overlay(), nullptr);
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_EQ(loadArtistName(), "");
}

TEST_F(SaveFlow, EditModeFromTheLogoMenuShowsTheStoredNameAndNeverSaves)
{
    struct Case
    {
        const char* name;
        std::function<void(ArtistNameDialogOverlay&)> answer;
        juce::String storedName;
    };
    const Case cases[] = {
        { "Cancel keeps the name", [](ArtistNameDialogOverlay& o) { o.dialog.cancelButton->triggerClick(); }, "Old" },
        { "Save of a cleared field keeps the name",
          [](ArtistNameDialogOverlay& o)
          {
              o.dialog.nameEditor.clear();
              o.dialog.saveButton->triggerClick();
          },
          "Old" },
        { "Save of a new name stores it",
          [](ArtistNameDialogOverlay& o)
          {
              o.dialog.nameEditor.setText("New", false);
              o.dialog.saveButton->triggerClick();
          },
          "New" },
        { "Escape",
          [](ArtistNameDialogOverlay& o) { o.dialog.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); },
          "Old" },
        { "Click outside",
          [](ArtistNameDialogOverlay& o) {
              o.mouseDown(mouseEventAt(o, { 2.0f, 2.0f }));
          },
          "Old" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Put back for each case, because one of them replaces it with "New".
        saveArtistName("Old");
        // The flag selects the mode: false edits the stored name and offers Cancel, true belongs
        // to a save and offers Skip and Don't Ask Again.
        Access::showArtistNameDialog(*f->editor, false);
        auto* o = overlay();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->dialog.nameEditor.getText(), "Old");
        EXPECT_TRUE(buttonShown(o->dialog.saveButton));
        EXPECT_TRUE(buttonShown(o->dialog.cancelButton));
        EXPECT_FALSE(buttonShown(o->dialog.skipButton));
        EXPECT_FALSE(buttonShown(o->dialog.dontAskAgainButton));

        c.answer(*o);
        pumpMessagesFor(10);
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_EQ(loadArtistName(), c.storedName);
        // In this mode no answer leads on to the chooser, not even Save.
        EXPECT_TRUE(chooser.requests.empty());
    }
}

TEST_F(SaveFlow, OpeningTheDialogTwiceLeavesOneOverlay)
{
    Access::showArtistNameDialog(*f->editor, false);
    Access::showArtistNameDialog(*f->editor, true);
    // Both the count and the mode matter: ignoring the second call would also leave one overlay,
    // but with the edit buttons.
    EXPECT_EQ(overlaysInWindow(), 1);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(buttonShown(overlay()->dialog.skipButton)) << "the second call's mode wins";
}

TEST_F(SaveFlow, DialogLayoutMatchesItsDesignInBothModes)
{
    Access::showArtistNameDialog(*f->editor, true);
    auto& d = overlay()->dialog;
    EXPECT_EQ(d.getBounds(), juce::Rectangle<int>(160, 187, 380, 175));
    // The field keeps a margin of 24 on both sides: 380 - 2 x 24 = 332. The buttons are placed
    // from the same right edge, 356, going left with gaps of 4: Save starts at 286, Skip ends at
    // 282 and Don't Ask Again ends at 208.
    EXPECT_EQ(d.nameEditor.getBounds(), juce::Rectangle<int>(24, 87, 332, 28));
    EXPECT_EQ(d.saveButton->getBounds(), juce::Rectangle<int>(286, 123, 70, 28));
    EXPECT_EQ(d.skipButton->getBounds(), juce::Rectangle<int>(212, 123, 70, 28));
    EXPECT_EQ(d.dontAskAgainButton->getBounds(), juce::Rectangle<int>(68, 123, 140, 28));

    Access::showArtistNameDialog(*f->editor, false);
    // The overlay is looked up again after the second call, and d is not used past that point.
    auto& e = overlay()->dialog;
    EXPECT_EQ(e.saveButton->getBounds(), juce::Rectangle<int>(286, 123, 70, 28));
    // Cancel is 80 wide and ends at 282, the same 4 pixels before Save as Skip in the other mode.
    EXPECT_EQ(e.cancelButton->getBounds(), juce::Rectangle<int>(202, 123, 80, 28));
    // The point lies in the dialog's margin, away from its controls. If the overlay got this
    // click, it would count as one outside and dismiss the dialog.
    EXPECT_EQ(overlay()->getComponentAt(e.getPosition() + juce::Point<int>(10, 10)), &e)
        << "the dialog takes its own clicks";
}

TEST_F(SaveFlow, CtrlSSavesOnlyWhileFrozenAndIsConsumedEitherWay)
{
    // With a name stored the dialog is skipped, so the number of chooser requests directly shows
    // whether a save began.
    saveArtistName("Ada");
    struct Case
    {
        bool frozen;
        juce::KeyPress key;
        bool consumed;
        size_t chooserRequests;
    };
    // While live the shortcut is still consumed but asks for nothing. A plain S and Ctrl+A pass
    // through. The last case has an upper-case key code and the control character for S (0x53 -
    // 0x40 = 0x13) as its text, so the match must depend on neither the case nor the text
    // character.
    const Case cases[] = {
        { false, ctrlS, true, 0 },
        { true, ctrlS, true, 1 },
        { true, juce::KeyPress('s', {}, 's'), false, 0 },
        { true, juce::KeyPress('a', juce::ModifierKeys::commandModifier, 'a'), false, 0 },
        { true, juce::KeyPress('S', juce::ModifierKeys::commandModifier, 0x13), true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.getTextDescription());
        f->click(c.frozen ? Access::freeze(*f->editor) : Access::play(*f->editor));
        // Confirms the click reached the wanted state, also when the editor was already frozen by
        // the case before.
        ASSERT_EQ(Access::isFrozen(*f->editor), c.frozen);
        chooser.requests.clear();
        EXPECT_EQ(f->editor->keyPressed(c.key, f->editor.get()), c.consumed);
        EXPECT_EQ(chooser.requests.size(), c.chooserRequests);
    }
}

TEST_F(SaveFlow, SaveButtonAsksTheChooserForATfuncFileInTheUserPresetFolder)
{
    saveArtistName("Ada");
    f->click(Access::save(*f->editor));
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(chooser.requests.size(), 1u);
    const auto& request = chooser.requests.front();
    EXPECT_EQ(request.title, "Save Transfer Function");
    EXPECT_EQ(request.initialFolder, f->processor.presetLibrary->userFolder);
    EXPECT_EQ(request.filePattern, "*.tfunc");
    // The chooser itself warns about replacing the name the user typed; a name that changes
    // afterwards is outside that warning.
    EXPECT_EQ(request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                 juce::FileBrowserComponent::warnAboutOverwriting);

    // The disabled button does nothing while live.
    f->click(Access::play(*f->editor));
    f->click(Access::save(*f->editor));
    EXPECT_EQ(chooser.requests.size(), 1u);
}

TEST_F(SaveFlow, WritesTheDisplayedCurveWithTheTfuncExtension)
{
    saveArtistName("Ada");
    // A fitted curve on screen: freeze on a real capture.
    f->click(Access::play(*f->editor));
    // Index 0 is the 16k choice, 16 x 1024 = 16384 samples, so the 20000 pushed next fill the
    // capture completely.
    setParameter(f->processor, ParameterIds::captureLength, 0.0f);
    pushDistortedSine(f->processor, 20000);
    f->click(Access::freeze(*f->editor));
    // The fitted curve is not there when the click returns; the points may be read only after this
    // notification.
    ASSERT_TRUE(f->waitForNotifications(1));
    const auto displayed = Access::visualizer(*f->editor).getCurvePoints();
    ASSERT_EQ(displayed.size(), 16384u);

    struct Case
    {
        const char* typed;
        const char* written;
    };
    // A different extension is replaced, not extended: "curve.wav" becomes "curve.tfunc" and not
    // "curve.wav.tfunc".
    const Case cases[] = { { "curve", "curve.tfunc" }, { "curve.wav", "curve.tfunc" }, { "mine.tfunc", "mine.tfunc" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        outputFolder.deleteRecursively();
        outputFolder.createDirectory();
        chooser.answer = outputFolder.getChildFile(c.typed);
        pressCtrlS();

        const auto written = outputFolder.getChildFile(c.written);
        ASSERT_TRUE(written.existsAsFile());
        // Exactly one file shows that nothing was written under the typed name as well.
        EXPECT_EQ(outputFolder.getNumberOfChildFiles(juce::File::findFiles), 1);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(written.loadFileAsData(bytes));
        const auto decoded = decodePresetData(bytes.getData(), bytes.getSize());
        ASSERT_TRUE(decoded.success) << decoded.errorMessage;
        ASSERT_EQ(decoded.decodedTable.size(), displayed.size());
        // The comparison is exact, so the stored table has to give back the displayed values
        // without any rounding.
        for (size_t i = 0; i < displayed.size(); ++i)
            ASSERT_EQ(decoded.decodedTable[i], displayed[i].y) << i;
    }

    // Cancelling the chooser writes nothing.
    outputFolder.deleteRecursively();
    outputFolder.createDirectory();
    chooser.answer = juce::File();
    pressCtrlS();
    EXPECT_EQ(outputFolder.getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(SaveFlow, AsksBeforeReplacingAFileThatOnlyTheAddedExtensionNames)
{
    saveArtistName("Ada");
    // This text is no valid preset, so a target that decodes afterwards must have been written by
    // the save.
    const juce::String oldContent = "an older preset";
    struct Case
    {
        const char* typed;
        const char* existing; // nullptr: none
        bool replace;         // the answer given when asked
        const char* askedAbout;
        // True when the target holds the new preset at the end, which includes the case where no
        // file existed before.
        bool replaced;
    };
    const Case cases[] = {
        { "curve", "curve.tfunc", false, "curve.tfunc", false },
        { "curve", "curve.tfunc", true, "curve.tfunc", true },
        { "curve.wav", "curve.tfunc", false, "curve.tfunc", false },
        { "curve", nullptr, false, nullptr, true },
        // The chooser has already warned about exactly this name.
        { "mine.tfunc", "mine.tfunc", false, nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.typed) + (c.replace ? ", replace" : ", keep"));
        outputFolder.deleteRecursively();
        outputFolder.createDirectory();
        // Works out the final name as the save should: "curve" and "curve.wav" both give
        // "curve.tfunc", while "mine.tfunc" stays as it is.
        const auto target = outputFolder.getChildFile(
            juce::File::createFileWithoutCheckingPath(c.typed).withFileExtension("tfunc").getFileName());
        if (c.existing != nullptr)
            ASSERT_TRUE(outputFolder.getChildFile(c.existing).replaceWithText(oldContent));

        std::vector<juce::File> asked;
        // Installed anew in each round because it refers to that round's asked and c. It answers
        // before returning, so the save is finished once the key press is.
        f->editor->askToOverwrite = [&](const juce::File& file, std::function<void(bool)> onAnswer)
        {
            asked.push_back(file);
            EXPECT_EQ(file.loadFileAsString(), oldContent) << "nothing written before the answer";
            onAnswer(c.replace);
        };
        chooser.answer = outputFolder.getChildFile(c.typed);
        pressCtrlS();

        if (c.askedAbout != nullptr)
        {
            // Exactly one question is allowed, and the check is fatal because front() needs an
            // element.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked.front(), outputFolder.getChildFile(c.askedAbout));
        }
        else
            EXPECT_TRUE(asked.empty());

        if (c.replaced)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE(target.loadFileAsData(bytes));
            EXPECT_TRUE(decodePresetData(bytes.getData(), bytes.getSize()).success);
        }
        else
            EXPECT_EQ(target.loadFileAsString(), oldContent);
    }
}
