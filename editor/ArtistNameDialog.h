// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The in-window prompt for the artist name embedded in preset files. Save mode shows Save,
// Skip and "Don't Ask Again"; edit mode shows Save and Cancel. The owner chooses the mode by
// making the buttons visible and then re-running the layout.
class ArtistNameDialog : public juce::Component
{
public:
    ArtistNameDialog();
    ~ArtistNameDialog() override;

    // Calls onSave with the typed text, untrimmed.
    void submit();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void focusGained(FocusChangeType cause) override;

    std::function<void(const juce::String&)> onSave;
    std::function<void()> onCancel; // Cancel, Skip, Escape, click outside
    std::function<void()> onDontAskAgain;

    juce::String titleText { "Set Artist Name" };
    juce::String messageText { "Enter your artist name to embed in preset files." };

    ui_core::TextEditor nameEditor { "artistNameEditor" };
    std::unique_ptr<ui_core::TextButton> saveButton;
    std::unique_ptr<ui_core::TextButton> cancelButton;
    std::unique_ptr<ui_core::TextButton> dontAskAgainButton;
    std::unique_ptr<ui_core::TextButton> skipButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ArtistNameDialog)
};

// Dims the whole window behind the dialog and swallows clicks meant for the controls beneath;
// a click on the dimmed area counts as a cancel.
class ArtistNameDialogOverlay : public juce::Component
{
public:
    ArtistNameDialogOverlay();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    ArtistNameDialog dialog;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ArtistNameDialogOverlay)
};
