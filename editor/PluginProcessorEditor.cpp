// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PluginProcessorEditor.h"

#include "editor/EditorStyles.h"
#include "editor/ProductVersion.h"
#include "estimation/CaptureLimits.h"
#include "estimation/TransferGrid.h"
#include "analysis/CaptureAlignment.h"
#include "processor/PluginParameters.h"
#include "ui_core/FontFactory.h"
#include "ui_core/Theme.h"

#include <IconData.h>

#include <cmath>

namespace
{
// The frozen curve is drawn with one point per entry of the transfer table.
constexpr int kTransferPoints = static_cast<int>(kTransferTableSize);

// Control bar geometry: the left group runs from kLeftGroupX in steps of kButtonStep, the right
// group ends kBarMargin from the right edge.
constexpr int kBarMargin = 8;
// The logo takes 60 pixels from x = 8 and so ends at 68, which leaves 24 before the first button.
constexpr int kLeftGroupX = 92;
constexpr int kButtonSize = 43;
constexpr int kButtonStep = 47;
// 47 - 43 leaves 4 pixels between neighbouring buttons.
constexpr int kButtonGap = kButtonStep - kButtonSize;
constexpr int kMinimumWidth = 600;

juce::String svgText(const char* data, int size)
{
    return juce::String::fromUTF8(data, size);
}

// Rounds up, so that a text 41.2 pixels wide gets 42 and its last fraction is not cut off.
int textWidth(const juce::Font& font, const juce::String& text)
{
    return static_cast<int>(std::ceil(ui_core::stringWidth(font, text)));
}

// The point is relative to the component's own top left corner. The right and bottom edges are
// outside: a width of 100 takes x from 0 to 99.
bool isPointInside(const juce::Component& component, juce::Point<int> point)
{
    return point.x >= 0 && point.y >= 0 && point.x < component.getWidth() && point.y < component.getHeight();
}
} // namespace

PluginProcessorEditor::PluginProcessorEditor(PluginAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processorRef(owner)
{
    // The order matters: the status panels bring the knob panels made by createTopPanel() to the
    // front, and wireCallbacks() attaches only to widgets that already exist.
    createTopPanel();
    createVisualizer();
    createStatusPanels();
    wireCallbacks();

    setResizable(true, false);
    // Never so narrow that the right-hand group would reach over the save button.
    setResizeLimits(narrowestWidthThatFitsTheBar(), 400, 1600, 2000);
    // A change of size runs resized(), which lays out the widgets created above.
    setSize(700, 550);

    addKeyListener(this);
    setWantsKeyboardFocus(true);
    // Started last, since a tick works on the widgets and callbacks set up before it.
    startTimer(kEditorTimerIntervalMs);
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    // No tick may run while the members it uses are being torn down.
    stopTimer();
    // parameterChanged() can be called from another thread, so the listeners go before any member
    // does.
    processorRef.valueTreeState.removeParameterListener(ParameterIds::captureAlgorithm, this);
    processorRef.valueTreeState.removeParameterListener(ParameterIds::captureLength, this);

    // The hover functions hold raw pointers to the knob panels. Clearing them keeps a display from
    // reaching a panel that is destroyed before it. The casts give the two display types one
    // common type for the list.
    for (auto* display : { static_cast<ui_core::ParameterDisplay*>(scaleDisplay.get()),
                           static_cast<ui_core::ParameterDisplay*>(smoothingDisplay.get()) })
    {
        if (display == nullptr)
            continue;
        display->onHoverStart = nullptr;
        display->onHoverEnd = nullptr;
        display->linkedHoverA = nullptr;
        display->linkedHoverB = nullptr;
    }

    // The processor outlives its editor, so it must not keep a function that belongs to this
    // window.
    processorRef.onTransferFunctionChanged = nullptr;
    removeKeyListener(this);
    // Deletes an alert that is still open along with the window; if it has already closed, the
    // pointer is null and nothing happens.
    overwriteAlert.deleteAndZero();
}

//==============================================================================
void PluginProcessorEditor::createTopPanel()
{
    namespace styles = editor_styles;

    // Added before the logo, buttons and displays, so that as their sibling it is drawn behind
    // them.
    topPanel = std::make_unique<ui_panels::HorizontalStrip>();
    topPanel->setSize(600, 40);
    topPanel->setStyle(styles::topBarStyle());
    addAndMakeVisible(*topPanel);

    logoButton = std::make_unique<ui_core::MultiLayerLogoButton>("logo");
    logoButton->setStyle(styles::logoButtonStyle());
    logoButton->setLayerSvgs({ svgText(IconData::logo_layer1_svg, IconData::logo_layer1_svgSize),
                               svgText(IconData::logo_layer2_svg, IconData::logo_layer2_svgSize),
                               svgText(IconData::logo_layer3_svg, IconData::logo_layer3_svgSize),
                               svgText(IconData::logo_layer4_svg, IconData::logo_layer4_svgSize),
                               svgText(IconData::logo_layer5_svg, IconData::logo_layer5_svgSize),
                               svgText(IconData::logo_layer6_svg, IconData::logo_layer6_svgSize) });
    logoButton->setTooltip("Quenmark Varenne Probe v" + productVersion());
    logoButton->setSize(60, 60);
    addAndMakeVisible(*logoButton);

    // Adding the button as a child before returning it is fine: moving the unique_ptr out of the
    // lambda does not change the button's address.
    const auto makeIconButton =
        [this](const char* name, const ui_core::IconButton::Style& style, const juce::String& svg, const char* tooltip)
    {
        auto button = std::make_unique<ui_core::IconButton>(name);
        button->setStyle(style);
        button->setIconSvg(svg);
        button->setTooltip(tooltip);
        button->setSize(43, 43);
        addAndMakeVisible(*button);
        return button;
    };
    playButton = makeIconButton("play", styles::iconButtonStyle(), svgText(IconData::play_svg, IconData::play_svgSize),
                                "Continuously plot the distortion visualization.");
    freezeButton =
        makeIconButton("freeze", styles::iconButtonStyle(), svgText(IconData::freeze_svg, IconData::freeze_svgSize),
                       "Capture snapshot of the distortion.");
    saveButton = makeIconButton("saveTransferFunction", styles::saveButtonStyle(),
                                svgText(IconData::save_svg, IconData::save_svgSize),
                                "Save the snapshot and reuse the cloned distortion in other effects.");

    auto& state = processorRef.valueTreeState;

    scaleDisplay = std::make_unique<ui_core::ScaleDisplay>(state, ParameterIds::scaleX, ParameterIds::scaleY);
    scaleDisplay->setStyle(styles::displayStyle());
    scaleDisplay->setTooltip("Scale controls.");
    // The width is kept: resized() reads it back to place the right-hand group, and
    // narrowestWidthThatFitsTheBar() adds it up. Position and height are set again by the layout.
    scaleDisplay->setSize(122, 50);
    addAndMakeVisible(*scaleDisplay);

    scaleControlsPanel = std::make_unique<ui_panels::ScaleControlsPanel>();
    {
        auto panelStyle = styles::panelStyleForEditor();
        panelStyle.padding = 6;
        panelStyle.spacing = 8;
        panelStyle.labelGap = 2;
        scaleControlsPanel->setStyle(panelStyle);
    }
    scaleControlsPanel->repaint();
    scaleControlsPanel->setVisible(false);
    scaleControlsPanel->setAlwaysOnTop(true);
    // Unlike addAndMakeVisible(), this leaves the panel hidden until the display is hovered.
    addChildComponent(*scaleControlsPanel);
    // The function passed last tells whether one of the knobs is being dragged, which still counts
    // as hovering when the mouse has left the panel during the drag.
    installHoverFunctions(*scaleDisplay, *scaleControlsPanel,
                          [this]
                          {
                              auto* panel = scaleControlsPanel.get();
                              return (panel->scaleXKnob != nullptr && panel->scaleXKnob->isMouseButtonDown()) ||
                                     (panel->scaleYKnob != nullptr && panel->scaleYKnob->isMouseButtonDown());
                          });
    scaleControlsPanel->setVisible(false);
    scaleDisplay->updateHighlight(false);
    scaleDisplay->repaint();

    auto lagStyle = styles::numberBoxStyle();
    lagStyle.suffix = " smp";
    const auto makeLagBox = [this, &lagStyle](const char* label, const char* tooltip)
    {
        auto box = std::make_unique<ui_core::NumberBox>(label);
        box->setName(label);
        box->setStyle(lagStyle);
        // The step of 0.01 goes with the two decimals used below to measure the widest value.
        box->setRange(0.0, static_cast<double>(kMaxLatencySamples), 0.01);
        box->repaint();
        box->setTooltip(tooltip);
        addAndMakeVisible(*box);
        return box;
    };
    xLagBox = makeLagBox("X Lag", "Sample delay amount - latency compensation for sidechain input.");
    yLagBox = makeLagBox("Y Lag", "Sample delay amount - latency compensation for main input.");
    // Wide enough for the largest latency, as the box shows it.
    const auto widestLag = juce::String(static_cast<double>(kMaxLatencySamples), 2) + lagStyle.suffix;
    // The wider of label and largest value decides, plus the padding on both sides. Both boxes get
    // the same width although only the X label is measured.
    const int lagWidth = juce::jmax(textWidth(lagStyle.labelFont, "X Lag"), textWidth(lagStyle.valueFont, widestLag)) +
                         2 * lagStyle.paddingX;
    xLagBox->setSize(lagWidth, 50);
    yLagBox->setSize(lagWidth, 50);

    smoothingDisplay = std::make_unique<ui_core::SmoothingDisplay>(state, ParameterIds::smoothing);
    smoothingDisplay->setStyle(styles::displayStyle());
    smoothingDisplay->setTooltip("Apply a smoothing window to tame noisy captures.");
    smoothingDisplay->setSize(72, 50);
    addAndMakeVisible(*smoothingDisplay);

    smoothingControlsPanel = std::make_unique<ui_panels::SmoothingControlsPanel>();
    {
        auto panelStyle = styles::panelStyleForEditor();
        panelStyle.padding = 6;
        panelStyle.spacing = 2;
        smoothingControlsPanel->setStyle(panelStyle);
    }
    smoothingControlsPanel->repaint();
    smoothingControlsPanel->setVisible(false);
    smoothingControlsPanel->setAlwaysOnTop(true);
    addChildComponent(*smoothingControlsPanel);
    // Works as for the scale panel, with a single knob to ask about.
    installHoverFunctions(*smoothingDisplay, *smoothingControlsPanel,
                          [this]
                          {
                              auto* knob = smoothingControlsPanel->knob.get();
                              return knob != nullptr && knob->isMouseButtonDown();
                          });
    smoothingControlsPanel->setVisible(false);
    smoothingDisplay->updateHighlight(false);
    smoothingDisplay->repaint();

    const auto comboStyle = styles::comboStyle();
    const auto makeCombo = [this, &comboStyle](const char* caption, const juce::StringArray& choices,
                                               const char* widestChoice, const char* tooltip)
    {
        auto combo = std::make_unique<ui_core::InlineComboBox>(caption);
        combo->setName(caption);
        combo->setStyle(comboStyle);
        // Ids start at 1, so the choice at index i has the id i + 1: "ODR" is 1 and "Mean" is 2.
        for (int i = 0; i < choices.size(); ++i)
            combo->addItem(choices[i], i + 1);
        // The width comes from the widest choice named by the caller, not from a search through
        // the list. Whoever adds a longer choice must pass that one instead.
        const int width =
            juce::jmax(textWidth(comboStyle.captionFont, caption), textWidth(comboStyle.valueFont, widestChoice)) +
            2 * comboStyle.paddingX;
        combo->setSize(width, 50);
        combo->setTooltip(tooltip);
        addAndMakeVisible(*combo);
        return combo;
    };
    algorithmCombo = makeCombo("Algo", { "ODR", "Mean" }, "Mean",
                               "Algorithm used to estimate the transfer function from captured samples.");
    sizeCombo = makeCombo("Size", { "16k", "32k", "64k", "128k" }, "128k",
                          "Number of samples used to fit the curve. More samples takes longer to capture but "
                          "considers more context.");

    updateControlStates();
}

// Ties a display in the bar to the knob panel that opens above it: hovering shows the panel, and
// the two linked functions report when the mouse is over the panel or still holds a knob. The
// destructor clears all four functions.
void PluginProcessorEditor::installHoverFunctions(ui_core::ParameterDisplay& display, juce::Component& panel,
                                                  std::function<bool()> knobHeld)
{
    // The functions look the components up again on every call: either may be gone by then.
    auto* displayPtr = &display;
    auto* panelPtr = &panel;
    display.onHoverStart = [this, displayPtr, panelPtr]
    {
        // updateControlStates() disables the scale display while frozen and the smoothing display
        // while live, so neither panel opens in the wrong state.
        if (displayPtr->isEnabled())
        {
            // Made visible before the layout runs, because resized() skips a hidden panel and
            // would leave it at its old place.
            panelPtr->setVisible(true);
            resized();
        }
    };
    display.onHoverEnd = [this, panelPtr]
    {
        panelPtr->setVisible(false);
        resized();
    };
    display.linkedHoverA = [panelPtr]
    { return panelPtr->isVisible() && isPointInside(*panelPtr, panelPtr->getMouseXYRelative()); };
    // Does not look at the mouse position, so a drag that leads out of the panel still counts.
    display.linkedHoverB = [panelPtr, knobHeld = std::move(knobHeld)] { return panelPtr->isVisible() && knobHeld(); };
}

void PluginProcessorEditor::createVisualizer()
{
    visualizer = std::make_unique<ui_core::WaveformVisualizer>();
    visualizer->setStyle(editor_styles::visualizerStyle());
    addAndMakeVisible(*visualizer);
}

void PluginProcessorEditor::createStatusPanels()
{
    namespace theme = ui_core::theme;

    tooltipPanel = std::make_unique<ui_core::TooltipDisplayPanel>();
    tooltipPanel->backgroundColour = theme::neutral14();
    tooltipPanel->textColour = theme::neutral42();
    tooltipPanel->font = theme::resolveTextStyle(theme::panelLabelStyle).font;
    tooltipPanel->padding = 16;
    tooltipPanel->repaint();
    tooltipPanel->searchRoot = this;
    addAndMakeVisible(*tooltipPanel);

    warningOverlay = std::make_unique<ui_core::WarningOverlayPanel>();
    warningOverlay->setStyle(editor_styles::warningOverlayStyle());
    // The window opens with the sidechain card showing. Recording it in shownCard lets
    // updateWarningCard() set the texts again only when another card is due.
    const auto card = sidechainDisconnectedCard();
    warningOverlay->setTitle(card.title);
    warningOverlay->setMessage(card.message);
    warningOverlay->setHint(card.hint);
    shownCard = card;
    warningOverlay->setAlwaysOnTop(true);
    addAndMakeVisible(*warningOverlay);

    // In a low window the card reaches down to where the knob panels open: an open panel
    // stays above it.
    for (auto* panel : { static_cast<juce::Component*>(scaleControlsPanel.get()),
                         static_cast<juce::Component*>(smoothingControlsPanel.get()) })
        if (panel != nullptr)
            panel->toFront(false);
}

void PluginProcessorEditor::wireCallbacks()
{
    if (playButton != nullptr)
        playButton->onClick = [this]
        {
            // The state changes first: forgetVerdict() reads it, and only when it finds the window
            // live does it clear the note that the frozen capture has filters.
            isFrozen = false;
            // Drops a freeze that was still waiting for enough pairs.
            captureRequested = false;
            forgetVerdict();
            updateControlStates();
        };

    if (freezeButton != nullptr)
        freezeButton->onClick = [this]
        {
            isFrozen = true;
            forgetVerdict();
            // When the capture is not complete yet, the request is only noted, and timerCallback()
            // captures on the first tick that finds it complete.
            if (processorRef.isCaptureComplete())
                processorRef.captureAndRefit();
            else
                captureRequested = true;
            updateControlStates();
        };

    if (saveButton != nullptr)
        saveButton->onClick = [this] { requestSave(); };

    if (logoButton != nullptr)
        logoButton->onClick = [this] { showLogoMenu(); };

    // The processor posts copies of this function; one still queued when the window closes
    // finds the pointer cleared instead of a destroyed editor.
    processorRef.onTransferFunctionChanged = [safeThis = juce::Component::SafePointer<PluginProcessorEditor>(this)]
    {
        if (safeThis != nullptr)
            safeThis->refreshTransferCurve();
    };

    auto& state = processorRef.valueTreeState;
    const auto attach = [&state](const char* id,
                                 juce::Slider& slider) -> std::unique_ptr<juce::SliderParameterAttachment>
    {
        // An unknown parameter id gives no attachment, and the slider then works without one. The
        // undo manager lets changes made with the slider be undone.
        if (auto* parameter = state.getParameter(id))
            return std::make_unique<juce::SliderParameterAttachment>(*parameter, slider, state.undoManager);
        return nullptr;
    };

    if (scaleControlsPanel != nullptr)
    {
        if (scaleControlsPanel->scaleXKnob != nullptr)
            scaleXAttachment = attach(ParameterIds::scaleX, *scaleControlsPanel->scaleXKnob);
        if (scaleControlsPanel->scaleYKnob != nullptr)
            scaleYAttachment = attach(ParameterIds::scaleY, *scaleControlsPanel->scaleYKnob);
    }

    if (xLagBox != nullptr)
        latencyXAttachment = attach(ParameterIds::latencyX, *xLagBox);
    if (yLagBox != nullptr)
        latencyYAttachment = attach(ParameterIds::latencyY, *yLagBox);

    if (algorithmCombo != nullptr && state.getParameter(ParameterIds::captureAlgorithm) != nullptr)
        algorithmAttachment = std::make_unique<ui_panels::InlineComboBoxAttachment>(
            state, ParameterIds::captureAlgorithm, *algorithmCombo);
    if (sizeCombo != nullptr && state.getParameter(ParameterIds::captureLength) != nullptr)
        sizeAttachment =
            std::make_unique<ui_panels::InlineComboBoxAttachment>(state, ParameterIds::captureLength, *sizeCombo);

    // Only these two ask for a new fit while frozen. The smoothing knob has its own delayed path
    // below, and the scale and lag controls are disabled then.
    state.addParameterListener(ParameterIds::captureAlgorithm, this);
    state.addParameterListener(ParameterIds::captureLength, this);

    if (smoothingControlsPanel != nullptr && smoothingControlsPanel->knob != nullptr)
    {
        smoothingAttachment = attach(ParameterIds::smoothing, *smoothingControlsPanel->knob);
        // Set after the attachment, whose first update of the slider to the parameter's value is
        // therefore not taken for a change by the user.
        smoothingControlsPanel->knob->onValueChange = [this]
        {
            if (isFrozen)
            {
                // Each further movement restarts the wait in timerCallback(), so a drag smooths
                // the curve once it settles and not at every step. The verdict goes at once, as it
                // describes the curve about to be replaced.
                smoothingChangePending = true;
                lastSmoothingChangeMs = millisecondCounter();
                forgetVerdict();
            }
        };
    }
}

//==============================================================================
void PluginProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

// Works upwards from the bottom edge: the bar, then the help strip, then the plot in what is left.
// At 700 by 550 the bar starts at y = 490, the strip takes the 12 pixels above it, and the plot is
// 478 high.
void PluginProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    const int barH = juce::jmin(h, 60);
    const int barY = h - barH;
    if (topPanel != nullptr)
        topPanel->setBounds(0, barY, w, barH);

    // Centres the two widget heights in the bar. With the bar at 490 and 60 high, the 50 pixel row
    // starts at 495 and the 43 pixel row at 498.
    const int row50Y = barY + (barH - 50) / 2;
    const int row43Y = barY + (barH - 43) / 2;

    if (logoButton != nullptr)
        logoButton->setBounds(kBarMargin, barY + (barH - 60) / 2, 60, 60);
    // A button that does not exist takes no step, so the others close up. With all three present
    // they start at 92, 139 and 186.
    int x = kLeftGroupX;
    if (playButton != nullptr)
    {
        playButton->setBounds(x, row43Y, kButtonSize, kButtonSize);
        x += kButtonStep;
    }
    if (freezeButton != nullptr)
    {
        freezeButton->setBounds(x, row43Y, kButtonSize, kButtonSize);
        x += kButtonStep;
    }
    if (saveButton != nullptr)
        saveButton->setBounds(x, row43Y, kButtonSize, kButtonSize);

    int right = w - kBarMargin;
    // Placed from right to left, so the list runs opposite to what is seen: smoothing is outermost
    // and scale is innermost. At a width of 700 the smoothing display, 72 wide, starts at 692 - 72
    // = 620.
    for (auto* component :
         { static_cast<juce::Component*>(smoothingDisplay.get()), static_cast<juce::Component*>(sizeCombo.get()),
           static_cast<juce::Component*>(algorithmCombo.get()), static_cast<juce::Component*>(yLagBox.get()),
           static_cast<juce::Component*>(xLagBox.get()), static_cast<juce::Component*>(scaleDisplay.get()) })
    {
        if (component == nullptr)
            continue;
        const int width = component->getWidth();
        right -= width;
        component->setBounds(right, row50Y, width, 50);
    }

    // Shrinks to nothing when the window is no higher than the bar, so the strip never gets a
    // negative y.
    const int tipH = juce::jmin(barY, 12);
    if (tooltipPanel != nullptr)
        tooltipPanel->setBounds(0, barY - tipH, w, tipH);

    const int plotH = barY - tipH;
    if (visualizer != nullptr)
        visualizer->setBounds(0, 0, w, plotH);

    if (warningOverlay != nullptr && warningOverlay->isVisible())
    {
        // The height follows the card's text, so a change of text needs a new layout. The card is
        // centred over the plot: at a width of 700 it starts at x = 150.
        const int overlayH = warningOverlay->getPreferredHeight();
        warningOverlay->setBounds(w / 2 - 200, plotH / 2 - overlayH / 2, 400, overlayH);
    }

    const auto placeAbove = [](juce::Component* panel, juce::Component* display)
    {
        // The panel sits directly on top of its display and has the same width, covering part of
        // the plot for as long as it is open.
        if (panel != nullptr && display != nullptr && panel->isVisible())
            panel->setBounds(display->getX(), display->getY() - 100, display->getWidth(), 100);
    };
    placeAbove(scaleControlsPanel.get(), scaleDisplay.get());
    placeAbove(smoothingControlsPanel.get(), smoothingDisplay.get());
}

// Must count the same widgets as resized() and needs their widths already set. With all three
// buttons the left group ends at 92 + 47 + 47 + 43 = 229. A right group of 400 then needs 229 + 4
// + 400 + 8 = 641, while one of 300 needs only 541 and gets the minimum of 600.
int PluginProcessorEditor::narrowestWidthThatFitsTheBar() const
{
    // Where the left group ends, as laid out by resized().
    int leftEnd = kLeftGroupX;
    for (auto* button : { playButton.get(), freezeButton.get() })
        if (button != nullptr)
            leftEnd += kButtonStep;
    if (saveButton != nullptr)
        leftEnd += kButtonSize;

    int rightGroup = 0;
    for (auto* component :
         { static_cast<const juce::Component*>(smoothingDisplay.get()),
           static_cast<const juce::Component*>(sizeCombo.get()),
           static_cast<const juce::Component*>(algorithmCombo.get()),
           static_cast<const juce::Component*>(yLagBox.get()), static_cast<const juce::Component*>(xLagBox.get()),
           static_cast<const juce::Component*>(scaleDisplay.get()) })
        if (component != nullptr)
            rightGroup += component->getWidth();

    // The two groups keep the gap that separates the icon buttons.
    return juce::jmax(kMinimumWidth, leftEnd + kButtonGap + rightGroup + kBarMargin);
}

//==============================================================================
void PluginProcessorEditor::timerCallback()
{
    // Read once, so that all steps of this tick agree on the state.
    const bool frozen = isFrozen.load();
    const juce::uint32 now = millisecondCounter();

    // Carries out a freeze that was asked for before enough pairs had been captured.
    if (captureRequested && frozen && processorRef.isCaptureComplete())
    {
        captureRequested = false;
        processorRef.captureAndRefit();
    }

    // Reads and clears the flag in one step, so a change arriving during the refit is kept for the
    // next tick, and several changes between two ticks cost one refit. While live the flag is not
    // touched.
    if (frozen && refitRequested.exchange(false))
    {
        forgetVerdict();
        processorRef.refitTransferFunction();
    }

    if (smoothingChangePending)
    {
        // Waits until the knob has been still for the whole delay. The unsigned difference also
        // holds across a wrap of the counter.
        if (now - lastSmoothingChangeMs >= kSmoothingDebounceMs)
        {
            smoothingChangePending = false;
            processorRef.resmoothFittedCurve(static_cast<int>(parameterValue(ParameterIds::smoothing, 0.0f)));
        }
    }

    // Must come before watchAlignment(), which passes on the pairs read here into scatterX and
    // scatterY.
    if (visualizer != nullptr && !frozen)
        updateLiveScatter();

    watchAlignment(frozen, now);
    updateWarningCard(frozen, now);
    updateVerdictLine(frozen);
}

// The id does not matter, as both parameters listened to lead to the same refit, which the next
// timer tick carries out.
void PluginProcessorEditor::parameterChanged(const juce::String&, float)
{
    // May run on the audio thread: only flags.
    if (isFrozen.load())
        refitRequested.store(true);
}

// The value is in the parameter's own units, not normalised to 0..1. The fallback is used only
// when the id is unknown.
float PluginProcessorEditor::parameterValue(const char* id, float fallback) const
{
    if (auto* raw = processorRef.valueTreeState.getRawParameterValue(id))
        return raw->load();
    return fallback;
}

// 0 dB gives a gain of 1, and about 6 dB doubles the signal. At -100 dB or below the gain is
// exactly 0, and an unknown id leaves the signal as it is.
double PluginProcessorEditor::gainFromDecibels(const char* id) const
{
    if (auto* raw = processorRef.valueTreeState.getRawParameterValue(id))
        return juce::Decibels::decibelsToGain(static_cast<double>(raw->load()), -100.0);
    return 1.0;
}

void PluginProcessorEditor::updateLiveScatter()
{
    // The newest pairs aligned exactly as a freeze aligns them for the fit (Catmull-Rom), so
    // the loop or curve shown is the one that would be measured. Enough pairs for any lags.
    constexpr int alignedSpan = kLiveScatterPoints + kMaxLatencySamples + 8;
    // One read serves the plot and the alignment watch, which needs more.
    constexpr int n = LiveAlignmentWatch::handedPairs;
    static_assert(n >= alignedSpan);
    // The size is constant, so only the first call allocates.
    scatterX.resize(static_cast<size_t>(n));
    scatterY.resize(static_cast<size_t>(n));
    processorRef.readLatestPairs(scatterX.data(), scatterY.data(), n);

    const auto aligned = analysis::alignCapture(scatterX, scatterY, alignedSpan, parameterValue(ParameterIds::latencyX, 0.0f),
                                      parameterValue(ParameterIds::latencyY, 0.0f));
    // With too few aligned pairs the plot keeps the points it already shows.
    if (!aligned || aligned->x.size() < static_cast<size_t>(kLiveScatterPoints))
        return;

    const double gainX = gainFromDecibels(ParameterIds::scaleX);
    const double gainY = gainFromDecibels(ParameterIds::scaleY);
    // The pairs run from oldest to newest, so the plot takes the last ones.
    const size_t first = aligned->x.size() - static_cast<size_t>(kLiveScatterPoints);
    scatterPoints.resize(kLiveScatterPoints);
    // The gain comes first, then the limit to the plot's range: 0.8 with a gain of 2 gives 1.6 and
    // is drawn at 1. Only the drawn points are scaled; the pairs for the alignment watch stay as
    // captured.
    for (size_t j = 0; j < static_cast<size_t>(kLiveScatterPoints); ++j)
        scatterPoints[j] = { juce::jlimit(-1.0, 1.0, aligned->x[first + j] * gainX),
                             juce::jlimit(-1.0, 1.0, aligned->y[first + j] * gainY) };
    visualizer->setCurvePoints(scatterPoints);
}

void PluginProcessorEditor::refreshTransferCurve()
{
    if (visualizer == nullptr)
        return;

    const auto& table = processorRef.transferFunction;
    std::vector<ui_core::WaveformVisualizer::Point> points(kTransferPoints);
    // Stops at the end of the table or of the points, whichever comes first.
    for (int i = 0; i < kTransferPoints && i < table.getSize(); ++i)
        points[static_cast<size_t>(i)] = { table.getInputValue(i), table.getValue(i) };
    visualizer->setCurvePoints(points);
    // Each newly published curve gets a new judgement, which replaces one still under way. While
    // live this does nothing.
    judgePublishedCurve();
}

// Playing makes sense only from the frozen state and freezing only from the live one, so one of
// the two buttons is enabled at a time. Has to be called after each change of isFrozen.
void PluginProcessorEditor::updateControlStates()
{
    const bool frozen = isFrozen.load();

    if (playButton != nullptr)
        playButton->setEnabled(frozen);
    if (freezeButton != nullptr)
        freezeButton->setEnabled(!frozen);
    if (saveButton != nullptr)
        saveButton->setEnabled(frozen);

    if (smoothingDisplay != nullptr)
        smoothingDisplay->setEnabled(frozen);
    // Disabling the display does not close a panel that is already open, so it is hidden here.
    if (!frozen && smoothingControlsPanel != nullptr)
        smoothingControlsPanel->setVisible(false);

    if (scaleDisplay != nullptr)
        scaleDisplay->setEnabled(!frozen);
    if (frozen && scaleControlsPanel != nullptr)
        scaleControlsPanel->setVisible(false);

    for (auto* box : { xLagBox.get(), yLagBox.get() })
        if (box != nullptr)
            box->setEnabled(!frozen);

    // Usable in both states: while frozen, a new choice refits the curve through
    // parameterChanged().
    for (auto* combo : { algorithmCombo.get(), sizeCombo.get() })
        if (combo != nullptr)
            combo->setEnabled(true);
}

bool PluginProcessorEditor::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // With Ctrl held some platforms report a control character rather than 's'; the key
    // code still names the letter.
    const auto character = key.getTextCharacter();
    // Ctrl+S can arrive as the control character 19, which is below 0x20, so the key code decides
    // in that case.
    const bool isS = character == 's' || (character < 0x20 && (key.getKeyCode() == 's' || key.getKeyCode() == 'S'));
    // The command modifier is Cmd on macOS and Ctrl elsewhere. Other keys are passed on.
    if (!isS || !key.getModifiers().isCommandDown())
        return false;

    // Only a frozen curve can be saved. The shortcut counts as handled while live too, so it does
    // not travel on to another key handler.
    if (isFrozen)
        requestSave();
    return true;
}
