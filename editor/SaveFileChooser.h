// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the save flow asks of a file chooser: the dialog's title, start folder, wildcard pattern
// and juce::FileBrowserComponent flags.
struct SaveFileRequest
{
    juce::String title;
    juce::File initialFolder;
    juce::String filePattern;
    int flags = 0;
};

// Answers a request later with the chosen file, or with juce::File() when the user cancels.
using SaveFileChooserFunction =
    std::function<void(const SaveFileRequest&, std::function<void(const juce::File&)> onChosen)>;

// Asks whether the existing file may be replaced; answers later with true for yes.
using OverwriteQuestionFunction = std::function<void(const juce::File&, std::function<void(bool replace)> onAnswer)>;
