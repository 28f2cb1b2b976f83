// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A desktop window with a native title bar around a component it does not own, as a host shows
// a plug-in's editor: at the same place on the screen every time, so clicks land alike.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow(juce::Component& content, const juce::String& title = "Varenne Probe")
        : juce::DocumentWindow(title, juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&content, true);
        setTopLeftPosition(60, 60);
        setVisible(true);
    }
};
