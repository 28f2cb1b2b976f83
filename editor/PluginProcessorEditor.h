// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ArtistNameDialog.h"
#include "editor/FrozenCurveVerdict.h"
#include "editor/LiveAlignmentWatch.h"
#include "editor/SaveFileChooser.h"
#include "editor/WarningCards.h"
#include "editor/ui_panels/HorizontalStrip.h"
#include "editor/ui_panels/InlineComboBoxAttachment.h"
#include "editor/ui_panels/ScaleControlsPanel.h"
#include "editor/ui_panels/SmoothingControlsPanel.h"
#include "processor/PluginAudioProcessor.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/ScaleDisplay.h"
#include "ui_core/SmoothingDisplay.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_core/WaveformVisualizer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The plug-in window: the X-Y plot above a control bar. A 50 ms timer shows the warning card
// (sidechain, misalignment), starts deferred captures and refits while frozen, re-smooths
// after the smoothing knob rests, feeds the live scatter and the alignment watch, and shows
// the frozen curve's verdict in the help strip. Ctrl+S saves while frozen.
class PluginProcessorEditor : public juce::AudioProcessorEditor,
                              public juce::KeyListener,
                              private juce::Timer,
                              private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int kEditorTimerIntervalMs = 50;
    static constexpr int kLiveScatterPoints = 2048;
    static constexpr juce::uint32 kSmoothingDebounceMs = 100;

    explicit PluginProcessorEditor(PluginAudioProcessor& owner);
    ~PluginProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // Replaces the native save dialog, e.g. so tests can answer it; empty means juce::FileChooser.
    SaveFileChooserFunction saveFileChooser;
    // Replaces the "replace the existing file?" question; empty means a juce::AlertWindow.
    OverwriteQuestionFunction askToOverwrite;

private:
    friend struct PluginProcessorEditorTestAccess;

    void timerCallback() override;
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    void createTopPanel();
    void createVisualizer();
    void createStatusPanels();
    void wireCallbacks();
    void installHoverFunctions(ui_core::ParameterDisplay& display, juce::Component& panel,
                               std::function<bool()> knobHeld);
    void updateControlStates();
    void refreshTransferCurve();
    void updateLiveScatter();

    // Measurement advice (MeasurementAdvice.cpp): the alignment watch and its card, the logo
    // menu, the frozen curve's verdict and filter compensation.
    void watchAlignment(bool frozen, juce::uint32 nowMs);
    void updateWarningCard(bool frozen, juce::uint32 nowMs);
    void judgePublishedCurve();
    void forgetVerdict();
    void updateVerdictLine(bool frozen);
    void showLogoMenu();
    void toggleFilterCompensation();

    void requestSave();
    void showSaveDialog();
    void launchNativeSaveChooser(const SaveFileRequest& request, std::function<void(const juce::File&)> onChosen);
    void saveToFile(const juce::File& chosen, const juce::String& extension);
    void showOverwriteAlert(const juce::File& file, std::function<void(bool)> onAnswer);
    void showArtistNameDialog(bool saveAfter);
    void dismissArtistNameDialog();

    int narrowestWidthThatFitsTheBar() const;
    float parameterValue(const char* id, float fallback) const;
    double gainFromDecibels(const char* id) const;

    PluginAudioProcessor& processorRef;

    std::atomic<bool> isFrozen { false };
    bool captureRequested = false;
    bool smoothingChangePending = false;
    juce::uint32 lastSmoothingChangeMs = 0;
    std::atomic<bool> refitRequested { false };

    std::unique_ptr<ui_core::WaveformVisualizer> visualizer;
    std::unique_ptr<ui_panels::HorizontalStrip> topPanel;
    std::unique_ptr<ui_core::MultiLayerLogoButton> logoButton;
    std::unique_ptr<ui_core::IconButton> playButton;
    std::unique_ptr<ui_core::IconButton> freezeButton;
    std::unique_ptr<ui_core::IconButton> saveButton;
    std::unique_ptr<ui_core::ScaleDisplay> scaleDisplay;
    std::unique_ptr<ui_panels::ScaleControlsPanel> scaleControlsPanel;
    std::unique_ptr<ui_core::NumberBox> xLagBox;
    std::unique_ptr<ui_core::NumberBox> yLagBox;
    std::unique_ptr<ui_core::SmoothingDisplay> smoothingDisplay;
    std::unique_ptr<ui_panels::SmoothingControlsPanel> smoothingControlsPanel;
    std::unique_ptr<ui_core::InlineComboBox> algorithmCombo;
    std::unique_ptr<ui_core::InlineComboBox> sizeCombo;

    std::unique_ptr<juce::SliderParameterAttachment> scaleXAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> scaleYAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> latencyXAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> latencyYAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> smoothingAttachment;
    std::unique_ptr<ui_panels::InlineComboBoxAttachment> algorithmAttachment;
    std::unique_ptr<ui_panels::InlineComboBoxAttachment> sizeAttachment;

    std::unique_ptr<ui_core::TooltipDisplayPanel> tooltipPanel;
    std::unique_ptr<ui_core::WarningOverlayPanel> warningOverlay;
    std::unique_ptr<ArtistNameDialogOverlay> artistNameOverlay;

    // Keeps the native save dialog alive while it is open.
    std::unique_ptr<juce::FileChooser> activeFileChooser;
    // The open "replace?" question, which deletes itself when answered; closed with the window.
    juce::Component::SafePointer<juce::AlertWindow> overwriteAlert;
    // Read instead of juce::Time::getMillisecondCounter so tests can drive the debounce.
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    // The newest pairs of the capture ring as the last tick read it (the live scatter and the
    // alignment watch share one read), and the live scatter's points; sized once.
    std::vector<double> scatterX, scatterY;
    std::vector<ui_core::WaveformVisualizer::Point> scatterPoints;

    LiveAlignmentWatch alignmentWatch;
    FrozenVerdictKeeper verdictKeeper;
    std::optional<WarningCardText> shownCard;
    // Whether the frozen capture holds filters to compensate, as its last verdict found (or the
    // probe's band section to find them over).
    bool frozenCaptureHasFilters = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessorEditor)
};
