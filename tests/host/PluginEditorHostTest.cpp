// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the plug-in's window through JUCE's own VST3 hosting, inside a real desktop window, the
// way a DAW does. Needs an X display (for example: xvfb-run ctest -R PluginEditorInHost).
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "MessagePump.h"

#ifndef VARENNE_VST3_BUNDLE
#error "VARENNE_VST3_BUNDLE must name the built .vst3 bundle"
#endif

namespace
{
std::unique_ptr<juce::AudioPluginInstance> createEditorTestInstance()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, VARENNE_VST3_BUNDLE);
    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << VARENNE_VST3_BUNDLE;
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found.getFirst(), 48000.0, 512, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

// Without a window manager (a bare Xvfb) atoms such as WM_PROTOCOLS do not exist yet, and JUCE,
// which only looks them up, would hand the server atom 0 when it creates a window. Interning
// them first, on a connection kept open so the server does not reset, stands in for the
// window manager.
void internWindowManagerAtoms()
{
    using OpenDisplay = void* (*)(const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    static void* display = nullptr;
    if (display != nullptr)
        return;

    static juce::DynamicLibrary x11;
    if (!x11.open("libX11.so.6"))
        return;
    auto openDisplay = reinterpret_cast<OpenDisplay>(x11.getFunction("XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(x11.getFunction("XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr || (display = openDisplay(nullptr)) == nullptr)
        return;

    for (const char* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
           "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_WINDOW_TYPE",
           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
           "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "KWM_WIN_DECORATION", "_WIN_HINTS" })
        internAtom(display, name, 0);
}
} // namespace

TEST(PluginEditorInHost, OpensAt700By550ResizesWithinItsLimitsAndClosesTwentyTimes)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no X display; run under xvfb-run";
    internWindowManagerAtoms();

    auto instance = createEditorTestInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    instance->prepareToPlay(48000.0, 512);

    struct Resize
    {
        int requestedW, requestedH, expectedW, expectedH;
    };
    const Resize resizes[] = {
        { 900, 700, 900, 700 },     // inside the limits: taken as asked
        { 300, 200, 647, 400 },     // below: held at the minimum
        { 3000, 3000, 1600, 2000 }, // above: held at the maximum
        { 700, 550, 700, 550 },
    };

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<juce::AudioProcessorEditor> window(instance->createEditorIfNeeded());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getWidth(), 700);
        EXPECT_EQ(window->getHeight(), 550);

        window->addToDesktop(0);
        window->setVisible(true);
        pumpMessagesFor(20);
        EXPECT_EQ(window->getWidth(), 700);
        EXPECT_EQ(window->getHeight(), 550);

        if (round % 5 == 0)
        {
            for (const auto& r : resizes)
            {
                window->setSize(r.requestedW, r.requestedH);
                pumpMessagesFor(10);
                EXPECT_EQ(window->getWidth(), r.expectedW) << r.requestedW << " x " << r.requestedH;
                EXPECT_EQ(window->getHeight(), r.expectedH) << r.requestedW << " x " << r.requestedH;
            }
        }

        // JUCE's host-side XEmbedComponent posts resize handlers holding a raw pointer to
        // itself; they must run before the window goes.
        pumpMessagesFor(50);
        window.reset();
        pumpMessagesFor(10);
        EXPECT_EQ(instance->getActiveEditor(), nullptr);
    }

    instance->releaseResources();
}
