// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ArtistNameDialog.h"

#include "ui_core/DialogPresets.h"
#include "ui_core/Theme.h"

#include <cmath>

namespace theme = ui_core::theme;

namespace
{
constexpr int margin = 24;
constexpr float cornerRadius = 12.0f;
constexpr float titleHeight = 19.26f;
constexpr float messageHeight = 14.98f;
constexpr float messageLineSpacing = 1.2f;

// Takes typeface and weight from the theme but overrides the size, so a change of height in the
// theme style has no effect on text drawn through here.
juce::Font fontOf(const theme::TextStyleSpec& textStyle, float height)
{
    auto font = theme::resolveTextStyle(textStyle).font;
    font.setHeight(height);
    return font;
}

std::unique_ptr<ui_core::TextButton> makeButton(const juce::String& name, const juce::String& text)
{
    auto button = std::make_unique<ui_core::TextButton>(name);
    button->setStyle(theme::dialogButtonStyle());
    button->setText(text);
    button->setTooltip(text);
    return button;
}

// Wraps the message to the given width. The paint code reads the height of the returned layout and
// then draws that same layout, so the measured and the drawn line breaks agree.
juce::TextLayout messageLayout(const juce::String& text, float width)
{
    juce::AttributedString attributed;
    attributed.append(text, fontOf(theme::captionStyle, messageHeight), theme::neutral42());
    attributed.setJustification(juce::Justification::topLeft);
    attributed.setLineSpacing(messageLineSpacing);
    attributed.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(attributed, width);
    return layout;
}

// Takes up to `wanted` pixels off the right end of the row; returns the taken span.
juce::Rectangle<int> takeFromRight(juce::Rectangle<int>& row, int wanted)
{
    return row.removeFromRight(juce::jmin(wanted, row.getWidth()));
}
} // namespace

ArtistNameDialog::ArtistNameDialog()
{
    nameEditor.setPasswordCharacter(0);
    auto editorStyle = theme::dialogEditorStyle();
    editorStyle.font = theme::resolveTextStyle(theme::bodyStyle).font;
    nameEditor.setStyle(editorStyle);
    nameEditor.onSubmit = [this] { submit(); };
    // onCancel is looked up when the event arrives, not here, so the owner can assign or replace
    // it after construction; while it is empty, cancelling does nothing.
    nameEditor.onCancel = [this]
    {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible(nameEditor);

    saveButton = makeButton("saveBtn", "Save");
    cancelButton = makeButton("cancelBtn", "Cancel");
    dontAskAgainButton = makeButton("dnaBtn", "Don't Ask Again");
    skipButton = makeButton("skipBtn", "Skip");

    saveButton->onClick = [this] { submit(); };
    cancelButton->onClick = [this]
    {
        if (onCancel)
            onCancel();
    };
    dontAskAgainButton->onClick = [this]
    {
        if (onDontAskAgain)
            onDontAskAgain();
    };
    // Skip and Cancel report through the same callback, so the owner can't tell them apart.
    skipButton->onClick = [this]
    {
        if (onCancel)
            onCancel();
    };

    for (auto* button : { saveButton.get(), cancelButton.get(), dontAskAgainButton.get(), skipButton.get() })
        addAndMakeVisible(*button);

    // Setting the size runs resized(), so this comes after the buttons are made; otherwise that
    // first layout would find null pointers and leave them unplaced.
    setSize(380, 175);
}

ArtistNameDialog::~ArtistNameDialog()
{
    // The editor's callbacks point back into this dialog.
    nameEditor.onSubmit = nullptr;
    nameEditor.onCancel = nullptr;
}

// Shared by the Save button and the editor's submit. It neither checks for empty text nor hides
// the dialog; both are up to the onSave handler.
void ArtistNameDialog::submit()
{
    if (onSave)
        onSave(nameEditor.getText());
}

void ArtistNameDialog::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // Clamped at zero so that a component narrower than its two margins, 48 pixels, yields an
    // empty area and not a negative width.
    const int innerW = juce::jmax(0, w - 2 * margin);
    const int innerH = juce::jmax(0, h - 2 * margin);

    g.setColour(theme::neutral14());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), cornerRadius);
    g.setColour(theme::neutral20());
    // The half-pixel inset centres the one-pixel stroke on the outermost pixels, so none of it is
    // cut off at the component's edge.
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(w - 1), static_cast<float>(h - 1), cornerRadius, 1.0f);

    const auto titleFont = fontOf(theme::headingStyle, titleHeight);
    const int titleH = juce::jmin(innerH, static_cast<int>(std::ceil(titleFont.getHeight())));
    g.setColour(theme::neutral70());
    g.setFont(titleFont);
    g.drawText(titleText, margin, margin, innerW, titleH, juce::Justification::centredLeft, true);

    // Height is handed out from the top down, title first, then gap, then message. At 175 pixels
    // high the inner height is 127: the title takes 20, the gap 8, and the message starts at y =
    // 52 with at most 99 left.
    const int gap = juce::jmin(innerH - titleH, 8);
    const int messageY = margin + titleH + gap;
    const int remaining = juce::jmax(0, innerH - titleH - gap);
    const auto layout = messageLayout(messageText, static_cast<float>(innerW));
    const int messageH = juce::jmin(remaining, static_cast<int>(std::ceil(layout.getHeight())));
    if (innerW > 0 && messageH > 0)
    {
        juce::Graphics::ScopedSaveState state(g);
        const juce::Rectangle<int> area(margin, messageY, innerW, messageH);
        // Text taller than its area is cut off here; the saved state restores the clip region when
        // the block ends.
        g.reduceClipRegion(area);
        layout.draw(g, area.toFloat().withHeight(static_cast<float>(juce::jmax(messageH, 1))));
    }
}

void ArtistNameDialog::resized()
{
    const int innerW = juce::jmax(0, getWidth() - 2 * margin);
    const int innerH = juce::jmax(0, getHeight() - 2 * margin);
    juce::Rectangle<int> inner(margin, margin, innerW, innerH);

    // Rows are taken from the bottom up, so in a low component the buttons keep their height
    // longest. At 175 pixels high the buttons span y = 123 to 151 and the editor y = 87 to 115.
    auto buttonRow = inner.removeFromBottom(juce::jmin(inner.getHeight(), 28));
    inner.removeFromBottom(juce::jmin(inner.getHeight(), 8));
    const auto editorRow = inner.removeFromBottom(juce::jmin(inner.getHeight(), 28));
    nameEditor.setBounds(margin, editorRow.getY(), innerW, editorRow.getHeight());

    // The visibility of this one button selects the layout. The constructor leaves all four
    // visible, so the first pass lands in this branch and gives the Cancel button no bounds.
    if (dontAskAgainButton != nullptr && dontAskAgainButton->isVisible())
    {
        if (saveButton != nullptr)
            saveButton->setBounds(takeFromRight(buttonRow, 70));
        // The returned span is dropped; the call only moves the row's right edge in to leave a
        // gap.
        takeFromRight(buttonRow, 4);
        if (skipButton != nullptr)
            skipButton->setBounds(takeFromRight(buttonRow, 70));
        takeFromRight(buttonRow, 4);
        dontAskAgainButton->setBounds(takeFromRight(buttonRow, 140));
    }
    else
    {
        if (saveButton != nullptr)
            saveButton->setBounds(takeFromRight(buttonRow, 70));
        takeFromRight(buttonRow, 4);
        if (cancelButton != nullptr)
            cancelButton->setBounds(takeFromRight(buttonRow, 80));
    }
}

// Passes focus on to the text field, so focusing the dialog is enough to start typing.
void ArtistNameDialog::focusGained(FocusChangeType)
{
    nameEditor.grabKeyboardFocus();
}

ArtistNameDialogOverlay::ArtistNameDialogOverlay()
{
    // The overlay takes clicks itself, and its children still receive theirs.
    setInterceptsMouseClicks(true, true);
    addAndMakeVisible(dialog);
}

void ArtistNameDialogOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(128)));
}

void ArtistNameDialogOverlay::resized()
{
    int w = dialog.getWidth();
    int h = dialog.getHeight();
    if (w <= 0 || h <= 0)
    {
        w = 340;
        h = 200;
    }
    // In a 1000 by 600 window the 380 by 175 dialog lands at x = 310, y = 212, the half pixel
    // being dropped.
    dialog.setBounds((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

// Clicks on the dialog go to the dialog or its children and not to this parent, so they don't
// cancel.
void ArtistNameDialogOverlay::mouseDown(const juce::MouseEvent&)
{
    if (dialog.onCancel)
        dialog.onCancel();
}
