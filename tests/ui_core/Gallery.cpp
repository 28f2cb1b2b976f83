// Writes a PNG of each widget in its typical states into the build tree, for looking at them.
#include "PixelProbe.h"

#include "ui_core/DialogPresets.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TextLabel.h"
#include "ui_core/Theme.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/WarningOverlayPanel.h"
#include "ui_core/WaveformVisualizer.h"

#include <cmath>

namespace theme = ui_core::theme;
using ui_core_test::renderOver;
using ui_core_test::saveToGallery;

namespace
{
// Three bars, the last one shorter. As with other icons, the style's colour replaces the black.
const char* const gearIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<path d="M4 4h16v4H4zM4 10h16v4H4zM4 16h10v4H4z" fill="#000000"/></svg>)";

// Draws four knobs side by side at rising values. The third is disabled and the fourth is smaller,
// so one sheet shows the value arc, the disabled look and the scaling.
void knobs()
{
    juce::Image sheet(juce::Image::ARGB, 420, 100, true);
    juce::Graphics g(sheet);
    g.fillAll(theme::neutral14());
    const double values[] = { 0.0, 0.35, 0.7, 1.0 };
    for (int i = 0; i < 4; ++i)
    {
        ui_core::Rotary3DKnob knob;
        ui_core::Rotary3DKnob::Style style;
        style.bodyColour = theme::neutral26();
        style.pointerColour = theme::accent90();
        style.trackColour = theme::neutral32();
        style.showFocusRing = true;
        knob.setStyle(style);
        knob.setRange(0.0, 1.0);
        knob.setValue(values[i], juce::dontSendNotification);
        // Cells are 100 px wide: a 90 px knob starting at 5 leaves a gap of 10 before the next,
        // and the last one ends at 365 of 420.
        knob.setSize(i == 3 ? 60 : 90, i == 3 ? 60 : 90);
        if (i == 2)
            knob.setEnabled(false);
        // setOrigin adds to the current origin, so each pass must restore it. Without this the
        // second knob would land at 5 + 105 = 110 instead of 105.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(5 + i * 100, 5);
        // The widget is painted straight into the sheet, so it needs no window or parent. The
        // second argument keeps the component's own alpha in effect.
        knob.paintEntireComponent(g, false);
    }
    saveToGallery(sheet, "knobs");
}

// The text buttons show the normal, hovered and pressed looks in that order; the icon button
// beside them shows the toggled look.
void buttons()
{
    juce::Image sheet(juce::Image::ARGB, 420, 60, true);
    juce::Graphics g(sheet);
    g.fillAll(theme::neutral14());
    const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                 juce::Button::buttonDown };
    for (int i = 0; i < 3; ++i)
    {
        ui_core::TextButton button("ok");
        button.setStyle(theme::dialogButtonStyle());
        button.setText(i == 0 ? "Cancel" : "Save");
        button.setSize(90, 32);
        // Forces the look that a mouse would otherwise cause, as no pointer is involved here.
        button.setState(states[i]);
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(10 + i * 100, 14);
        button.paintEntireComponent(g, false);
    }
    ui_core::IconButton icon("icon");
    ui_core::IconButton::Style iconStyle;
    iconStyle.iconColour = theme::neutral70();
    iconStyle.toggledOutlineColour = theme::accent88();
    iconStyle.iconToggledColour = theme::accent90();
    icon.setStyle(iconStyle);
    icon.setIconSvg(gearIcon);
    icon.setSize(36, 36);
    icon.setToggleState(true, juce::dontSendNotification);
    // The loop has restored the origin, so 320 counts from the sheet's left edge, clear of the
    // last text button, which ends at 300. Nothing is drawn afterwards, so this move needs no
    // saved state.
    g.setOrigin(320, 12);
    icon.paintEntireComponent(g, false);
    saveToGallery(sheet, "buttons");
}

void fields()
{
    juce::Image sheet(juce::Image::ARGB, 420, 60, true);
    juce::Graphics g(sheet);
    g.fillAll(theme::neutral20());

    ui_core::NumberBox lag("X Lag");
    // Starts from the widget's current style, so the fields not set below keep their values.
    auto lagStyle = lag.getStyle();
    lagStyle.labelFont = theme::resolveTextStyle(theme::captionStyle).font;
    lagStyle.valueFont = theme::monoMediumFont(13.0f);
    lagStyle.labelColour = theme::neutral54();
    lagStyle.valueColour = theme::neutral86();
    lagStyle.suffix = " smp";
    lag.setStyle(lagStyle);
    lag.setRange(0.0, 1024.0, 0.01);
    lag.setValue(512.0, juce::dontSendNotification);
    lag.setSize(110, 44);
    // Calls the handler directly with a made-up event, so the box is painted as it looks under the
    // mouse.
    lag.mouseEnter(ui_core_test::mouseAt(lag, { 5.0f, 5.0f }));
    {
        // The inner block ends the saved state early, so the next widget's origin is again
        // measured from the sheet's corner.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(8, 8);
        lag.paintEntireComponent(g, false);
    }

    ui_core::InlineComboBox combo("Capture Length");
    auto comboStyle = combo.getStyle();
    comboStyle.captionFont = theme::resolveTextStyle(theme::captionStyle).font;
    comboStyle.valueFont = theme::monoMediumFont(13.0f);
    combo.setStyle(comboStyle);
    combo.addItem("16k", 1);
    combo.addItem("64k", 2);
    // Selects by item id, not by position: id 2 is "64k".
    combo.setSelectedId(2);
    combo.setSize(120, 44);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(130, 8);
        combo.paintEntireComponent(g, false);
    }

    ui_core::TextLabel label("Panel label");
    auto labelStyle = label.getStyle();
    labelStyle.font = theme::resolveTextStyle(theme::panelLabelStyle).font;
    labelStyle.textColour = theme::neutral70();
    label.setStyle(labelStyle);
    label.setSize(140, 44);
    // The last widget on the sheet, so the origin may stay moved. It spans 270 to 410, after the
    // combo box that ends at 250.
    g.setOrigin(270, 8);
    label.paintEntireComponent(g, false);
    saveToGallery(sheet, "fields");
}

// Plots a steep saturation curve on the full grid with glow, the busiest look of the plot.
void visualizer()
{
    ui_core::WaveformVisualizer plot;
    ui_core::WaveformVisualizer::Style style;
    style.backgroundColour = theme::neutral08();
    style.curveColour = theme::accent90();
    style.glowEnabled = true;
    style.gridColour = theme::neutral20();
    style.showFineGrid = true;
    style.fineGridColour = theme::neutral20();
    style.centreLineColour = theme::neutral32();
    style.edgeLineColour = theme::neutral26();
    style.cornerRadius = 8.0f;
    // With 12 px on each side, the 350 x 240 plot keeps 326 x 216 for the curve.
    style.paddingLeft = style.paddingRight = style.paddingTop = style.paddingBottom = 12.0f;
    plot.setStyle(style);
    plot.setSize(350, 240);
    std::vector<ui_core::WaveformVisualizer::Point> curve;
    for (int i = 0; i < 2048; ++i)
    {
        // Dividing by 2047, one less than the number of points, makes the last x exactly 1: i = 0
        // gives -1 and i = 2047 gives 1.
        const double x = -1.0 + 2.0 * i / 2047.0;
        // Dividing by tanh(2.5), about 0.987, scales the curve so that it runs through (-1, -1)
        // and (1, 1) and fills the plot's corners.
        curve.push_back({ x, std::tanh(2.5 * x) / std::tanh(2.5) });
    }
    plot.setCurvePoints(curve);
    saveToGallery(renderOver(plot, theme::neutral14()), "visualizer");
}

void panels()
{
    ui_core::WarningOverlayPanel card;
    auto style = card.getStyle();
    style.titleFont = theme::resolveTextStyle(theme::headingStyle).font;
    style.messageFont = theme::resolveTextStyle(theme::captionStyle).font;
    style.diagramFont = theme::interMediumFont(10.0f);
    card.setStyle(style);
    card.setTitle("Sidechain Disconnected");
    card.setMessage("The probe compares the device's input with its output. Route the input signal to the "
                    "sidechain of this plug-in.");
    card.setHint("In most hosts: open the plug-in's sidechain menu and pick the track that feeds the device.");
    // The height is asked for after the style and all texts are set, so that the card is sized for
    // what it will show.
    card.setSize(ui_core::WarningOverlayPanel::preferredWidth, card.getPreferredHeight());
    saveToGallery(renderOver(card, theme::neutral08()), "warning_overlay");

    ui_core::TooltipDisplayPanel tooltip;
    // The root is a plain component that is never put on the desktop; it only gives the tooltip
    // panel a tree to search. It does not own the button, which is destroyed first and takes
    // itself out of the root.
    juce::Component root;
    ui_core::IconButton button("saveBtn");
    button.setTooltip("Save the transfer function (Ctrl+S)");
    button.setBounds(0, 0, 50, 50);
    root.setBounds(0, 0, 100, 100);
    root.addAndMakeVisible(button);
    tooltip.searchRoot = &root;
    tooltip.font = theme::resolveTextStyle(theme::captionStyle).font;
    tooltip.setSize(400, 28);
    // Stands in for a real mouse position. The root sits at (0, 0), so (10, 10) falls inside the
    // 50 x 50 button and its tooltip is picked up. The search root has to be set before this call.
    tooltip.updateForScreenPosition({ 10, 10 });
    saveToGallery(renderOver(tooltip, juce::Colours::black), "tooltip_panel");
}
} // namespace

int main()
{
    // JUCE's GUI parts must be running before the first widget is made and until the last is gone,
    // so this object comes first and lives to the end of main.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    knobs();
    buttons();
    fields();
    visualizer();
    panels();
    return 0;
}
