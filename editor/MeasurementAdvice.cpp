// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells about the measurement: a misalignment found in the live pairs (the card
// and the logo menu's Align Latency), the frozen curve's verdict in the help strip, and the
// logo menu's Compensate Filters.
#include "editor/PluginProcessorEditor.h"

#include "editor/LatencyAlignment.h"
#include "editor/LogoMenu.h"
#include "editor/VerdictLine.h"
#include "processor/PluginParameters.h"

void PluginProcessorEditor::watchAlignment(bool frozen, juce::uint32 nowMs)
{
    if (frozen || !processorRef.isSidechainConnected())
    {
        alignmentWatch.pause();
        return;
    }
    alignmentWatch.watch(scatterX, scatterY, processorRef.pairsCaptured(),
                         parameterValue(ParameterIds::latencyX, 0.0f), parameterValue(ParameterIds::latencyY, 0.0f),
                         nowMs);
}

void PluginProcessorEditor::updateWarningCard(bool frozen, juce::uint32 nowMs)
{
    if (warningOverlay == nullptr)
        return;

    // A missing sidechain explains everything else, so its card comes first.
    std::optional<WarningCardText> card;
    if (!frozen && !processorRef.isSidechainConnected())
        card = sidechainDisconnectedCard();
    else if (!frozen && alignmentWatch.warns(nowMs))
        card = misalignedCard(*alignmentWatch.misalignment());

    const bool show = card.has_value();
    const bool changed = show && card != shownCard;
    const bool appears = show && !warningOverlay->isVisible();
    if (changed)
    {
        warningOverlay->setTitle(card->title);
        warningOverlay->setMessage(card->message);
        warningOverlay->setHint(card->hint);
        shownCard = card;
    }
    if (warningOverlay->isVisible() != show)
        warningOverlay->setVisible(show);
    // Its height follows its words, and the window may have been resized while it was hidden.
    if (changed || appears)
        resized();
}

void PluginProcessorEditor::judgePublishedCurve()
{
    auto measurement = processorRef.publishedMeasurement();
    if (!isFrozen.load() || measurement == nullptr)
        return;

    FrozenCurve curve;
    curve.measurement = std::move(measurement);
    verdictKeeper.judge(std::move(curve));
    updateVerdictLine(true);
}

void PluginProcessorEditor::forgetVerdict()
{
    verdictKeeper.forget();
    updateVerdictLine(isFrozen.load());
}

void PluginProcessorEditor::updateVerdictLine(bool frozen)
{
    // The tone's model may not explain filters that the band section does (a tone stack after
    // the curve): with the probe's band section held, compensation is offered either way. A take
    // (no steady tone) has its filters sought on it only when compensating: offered too.
    if (frozen && verdictKeeper.collect())
    {
        const auto& verdict = *verdictKeeper.current();
        frozenCaptureHasFilters = verdict.filters.compensate || verdict.bandSectionHeld || !verdict.filters.tone.found;
    }
    if (!frozen)
        frozenCaptureHasFilters = false;

    if (tooltipPanel == nullptr)
        return;
    const auto& verdict = verdictKeeper.current();
    tooltipPanel->setIdleText(frozen && verdict ? verdictLine(*verdict) : juce::String());
}

void PluginProcessorEditor::showLogoMenu()
{
    const auto safeThis = juce::Component::SafePointer<PluginProcessorEditor>(this);
    LogoMenuChoices choices;

    const auto& misalignment = alignmentWatch.misalignment();
    if (!isFrozen.load() && misalignment && misalignment->withinLagRange())
        choices.alignLatency = [safeThis, delay = misalignment->delay()]
        {
            if (safeThis != nullptr)
                alignLatencies(safeThis->processorRef.valueTreeState, delay);
        };

    choices.setArtistName = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->showArtistNameDialog(false);
    };

    if (isFrozen.load() && frozenCaptureHasFilters)
    {
        choices.compensatingFilters = processorRef.compensatesFilters();
        choices.toggleFilterCompensation = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->toggleFilterCompensation();
        };
    }

    logoMenu(choices).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(logoButton.get()));
}

void PluginProcessorEditor::toggleFilterCompensation()
{
    processorRef.setCompensatesFilters(!processorRef.compensatesFilters());
    if (!isFrozen.load())
        return;
    forgetVerdict();
    processorRef.refitTransferFunction();
}
