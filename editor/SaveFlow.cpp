// SPDX-License-Identifier: GPL-3.0-or-later
// The save button / Ctrl+S path: artist-name prompt when needed, then the save-file chooser.
#include "editor/PluginProcessorEditor.h"

#include "presets/ArtistSettings.h"

void PluginProcessorEditor::requestSave()
{
    if (processorRef.presetLibrary == nullptr)
        return;

    const auto name = loadArtistName();
    const bool dontAsk = loadDoNotAskAgain();
    if (name.isNotEmpty() || dontAsk)
        showSaveDialog();
    else
        showArtistNameDialog(true);
}

void PluginProcessorEditor::showSaveDialog()
{
    auto* library = processorRef.presetLibrary.get();
    if (library == nullptr)
        return;

    // The first save makes the preset folder, so the dialog opens in it.
    library->createUserFolder();
    const auto extension = library->fileExtension;
    SaveFileRequest request;
    request.title = "Save Transfer Function";
    request.initialFolder = library->userFolder;
    request.filePattern = "*." + extension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;

    auto onChosen =
        [safeThis = juce::Component::SafePointer<PluginProcessorEditor>(this), extension](const juce::File& chosen)
    {
        if (safeThis != nullptr && chosen != juce::File())
            safeThis->saveToFile(chosen, extension);
    };

    if (saveFileChooser)
        saveFileChooser(request, std::move(onChosen));
    else
        launchNativeSaveChooser(request, std::move(onChosen));
}

void PluginProcessorEditor::saveToFile(const juce::File& chosen, const juce::String& extension)
{
    const auto write = [safeThis = juce::Component::SafePointer<PluginProcessorEditor>(this)](const juce::File& file)
    {
        if (safeThis == nullptr)
            return;
        if (auto* library = safeThis->processorRef.presetLibrary.get())
            library->savePreset(file);
    };

    if (chosen.hasFileExtension(extension))
    {
        // The chooser has already asked about this very name.
        write(chosen);
        return;
    }

    // The chooser's own overwrite warning saw the name before the extension was settled, so
    // a file that only the final name hits has not been asked about yet.
    const auto file = chosen.withFileExtension(extension);
    if (!file.exists())
    {
        write(file);
        return;
    }

    auto onAnswer = [write, file](bool replace)
    {
        if (replace)
            write(file);
    };
    if (askToOverwrite)
        askToOverwrite(file, std::move(onAnswer));
    else
        showOverwriteAlert(file, std::move(onAnswer));
}

void PluginProcessorEditor::showOverwriteAlert(const juce::File& file, std::function<void(bool)> onAnswer)
{
    overwriteAlert.deleteAndZero();

    // Asynchronous like the chooser: modal loops are compiled out of the plug-in.
    auto* alert = new juce::AlertWindow("File already exists",
                                        "There is already a file called \"" + file.getFileName() +
                                            "\".\n\nDo you want to replace it?",
                                        juce::MessageBoxIconType::WarningIcon, this);
    alert->addButton("Replace", 1, juce::KeyPress(juce::KeyPress::returnKey));
    alert->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    alert->setAlwaysOnTop(true);
    overwriteAlert = alert;
    alert->enterModalState(
        true,
        juce::ModalCallbackFunction::create([onAnswer = std::move(onAnswer)](int result) { onAnswer(result == 1); }),
        true);
}

void PluginProcessorEditor::launchNativeSaveChooser(const SaveFileRequest& request,
                                                    std::function<void(const juce::File&)> onChosen)
{
    // Modal loops are compiled out of the plug-in (and unsafe in many hosts), so the chooser
    // runs asynchronously; the editor keeps it alive and drops it with the window.
    activeFileChooser = std::make_unique<juce::FileChooser>(request.title, request.initialFolder, request.filePattern,
                                                            true, false, nullptr);
    activeFileChooser->launchAsync(request.flags, [onChosen = std::move(onChosen)](const juce::FileChooser& chooser)
                                   { onChosen(chooser.getResult()); });
}

void PluginProcessorEditor::showArtistNameDialog(bool saveAfter)
{
    dismissArtistNameDialog();

    artistNameOverlay = std::make_unique<ArtistNameDialogOverlay>();
    auto& dialog = artistNameOverlay->dialog;

    dialog.dontAskAgainButton->setVisible(saveAfter);
    dialog.skipButton->setVisible(saveAfter);
    dialog.cancelButton->setVisible(!saveAfter);
    dialog.resized();

    const auto name = loadArtistName();
    if (name.isNotEmpty())
        dialog.nameEditor.setText(name, false);

    dialog.onSave = [this, saveAfter](const juce::String& text)
    {
        if (text.isNotEmpty())
            saveArtistName(text);
        dismissArtistNameDialog();
        if (saveAfter)
            showSaveDialog();
    };
    dialog.onCancel = [this, saveAfter]
    {
        dismissArtistNameDialog();
        if (saveAfter)
            showSaveDialog();
    };
    dialog.onDontAskAgain = [this, saveAfter]
    {
        setDoNotAskAgain();
        dismissArtistNameDialog();
        if (saveAfter)
            showSaveDialog();
    };

    // Always on top and added last, so that it lies above the warning card and the knob
    // panels, which are always on top themselves: nothing it hides can take input.
    auto* top = getTopLevelComponent();
    artistNameOverlay->setBounds(0, 0, top->getWidth(), top->getHeight());
    artistNameOverlay->setAlwaysOnTop(true);
    top->addAndMakeVisible(*artistNameOverlay);

    dialog.grabKeyboardFocus();
}

void PluginProcessorEditor::dismissArtistNameDialog()
{
    if (artistNameOverlay == nullptr)
        return;

    // Dismissal runs inside the dialog's own button and key callbacks, so the overlay must
    // outlive them: it is detached now and destroyed by the next message.
    std::shared_ptr<ArtistNameDialogOverlay> retired(artistNameOverlay.release());
    if (auto* parent = retired->getParentComponent())
        parent->removeChildComponent(retired.get());
    juce::MessageManager::callAsync([retired] {});
}
