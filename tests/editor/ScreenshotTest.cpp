// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a PNG of the window in each state for people to look at; asserts only that it was written.
#include "EditorTestSupport.h"
#include "ProbeThroughGear.h"

#ifndef VARENNE_SCREENSHOT_DIR
#error "VARENNE_SCREENSHOT_DIR must name the output folder"
#endif

using namespace editor_test;

namespace
{
void writePng(juce::Component& component, const char* name)
{
    const juce::File folder(VARENNE_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    const auto image = render(component);
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(image, stream));
}
} // namespace

TEST(EditorScreenshots, WritesTheWindowInEachState)
{
    EditorFixture f;
    auto& e = *f.editor;
    setParameter(f.processor, ParameterIds::captureLength, 0.0f);

    f.processor.sidechainConnected = false;
    f.tick();
    writePng(e, "sidechain-warning.png");

    f.processor.sidechainConnected = true;
    pushDistortedSine(f.processor, 40000);
    f.tick();
    writePng(e, "live-scatter.png");

    Access::scaleDisplay(e).updateHighlight(true);
    writePng(e, "scale-panel.png");
    Access::scaleDisplay(e).updateHighlight(false);

    f.click(Access::freeze(e));
    ASSERT_TRUE(f.waitForNotifications(1));
    f.tick();
    writePng(e, "frozen-curve.png");

    Access::showArtistNameDialog(e, true);
    writePng(e, "artist-dialog.png");
}

TEST(EditorScreenshots, WritesTheCrowdedStates)
{
    EditorFixture f;
    auto& e = *f.editor;

    // The narrowest and lowest window the host may make, frozen so that Save is enabled.
    f.processor.sidechainConnected = true;
    const auto* limits = e.getConstrainer();
    ASSERT_NE(limits, nullptr);
    e.setSize(limits->getMinimumWidth(), limits->getMinimumHeight());
    f.click(Access::freeze(e));
    f.tick();
    writePng(e, "minimum-size-frozen.png");
    f.click(Access::play(e));

    // A low window without sidechain: the warning card reaches down to the open knob panel.
    f.processor.sidechainConnected = false;
    e.setSize(700, 420);
    f.tick();
    Access::scaleDisplay(e).updateHighlight(true);
    writePng(e, "knob-panel-over-warning.png");

    // The artist-name dialog opened from the logo menu while the card and a knob panel show.
    e.setSize(700, 550);
    Access::showArtistNameDialog(e, false);
    writePng(e, "artist-dialog-over-warning.png");
}

// The help strip once the frozen curve is judged: the verdict with its validation figure.
TEST(EditorScreenshots, WritesTheFrozenVerdict)
{
    EditorFixture f;
    auto& e = *f.editor;
    juce::uint32 clock = 0;
    Access::setClock(e, [&clock] { return clock; });
    f.processor.setRateAndBufferSizeDetails(48000.0, 512);
    f.processor.sidechainConnected = true;
    setParameter(f.processor, ParameterIds::captureLength, 0.0f);
    pushDistortedSine(f.processor, 40000);
    f.click(Access::freeze(e));
    for (int i = 0; i < 400 && Access::tooltip(e).getIdleText().isEmpty(); ++i)
    {
        clock += PluginProcessorEditor::kEditorTimerIntervalMs;
        f.tick();
        pumpMessagesFor(5);
    }
    ASSERT_TRUE(Access::tooltip(e).getIdleText().contains("held out")) << Access::tooltip(e).getIdleText();
    // The pointer leaves the controls, as it does when one reads the strip.
    Access::tooltip(e).updateForScreenPosition(e.getScreenPosition() + juce::Point<int>(350, 200));
    writePng(e, "frozen-verdict.png");
}

// The probe played through gear between filters and frozen at its end with Compensate Filters on:
// the help strip names the filters over the band the history's band section gave.
TEST(EditorScreenshots, WritesTheFrozenProbeBetweenFiltersOverTheBand)
{
    EditorFixture f;
    auto& e = *f.editor;
    juce::uint32 clock = 0;
    Access::setClock(e, [&clock] { return clock; });
    setParameter(f.processor, ParameterIds::captureLength, 2.0f);
    setParameter(f.processor, ParameterIds::latencyX, ProbeThroughGear::delay);
    f.processor.setCompensatesFilters(true);
    ProbeThroughGear().playInto(f.processor);

    f.tick();
    f.click(Access::freeze(e));
    // The band's filters take a while to identify (seconds under the sanitizers): the loop ends
    // as soon as the strip names them.
    for (int i = 0; i < 12000 && !Access::tooltip(e).getIdleText().contains("filters over the band"); ++i)
    {
        clock += PluginProcessorEditor::kEditorTimerIntervalMs;
        f.tick();
        pumpMessagesFor(5);
    }
    EXPECT_TRUE(Access::tooltip(e).getIdleText().contains("filters over the band, compensated"))
        << Access::tooltip(e).getIdleText();
    Access::tooltip(e).updateForScreenPosition(e.getScreenPosition() + juce::Point<int>(350, 200));
    writePng(e, "frozen-probe-band-filters.png");
}
