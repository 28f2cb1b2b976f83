/*
 * Polls the mouse position on a timer, finds the component beneath it and shows that component's
 * tooltip, or the idle text if there is none. The timer and direct callers share one search
 * routine, and every text change passes through one function that repaints only on a difference.
 */
#include "ui_core/TooltipDisplayPanel.h"

#include "ui_core/FontFactory.h"

namespace ui_core
{

TooltipDisplayPanel::TooltipDisplayPanel() : font(defaultFont(14.0f))
{
    setInterceptsMouseClicks(false, false);
    startTimer(pollIntervalMs);
}

TooltipDisplayPanel::~TooltipDisplayPanel()
{
    stopTimer();
}

void TooltipDisplayPanel::timerCallback()
{
    updateForScreenPosition(juce::Desktop::getMousePosition());
}

void TooltipDisplayPanel::updateForScreenPosition(juce::Point<int> screenPosition)
{
    juce::String newText;
    bool found = false;
    if (searchRoot != nullptr)
    {
        const auto local = searchRoot->getLocalPoint(nullptr, screenPosition);
        // Climbs from the deepest component under the mouse towards its ancestors. The nearest
        // tooltip client ends the climb even if its tooltip is empty, so the idle text appears
        // rather than an outer component's tooltip.
        for (auto* component = searchRoot->getComponentAt(local); component != nullptr;
             component = component->getParentComponent())
        {
            if (auto* client = dynamic_cast<juce::TooltipClient*>(component))
            {
                newText = client->getTooltip();
                found = newText.isNotEmpty();
                break;
            }
        }
    }

    // Remembered so that setIdleText can update the strip at once without replacing a visible
    // tooltip.
    showingIdleText = !found;
    show(found ? newText : idleText);
}

void TooltipDisplayPanel::setIdleText(const juce::String& newIdleText)
{
    idleText = newIdleText;
    if (showingIdleText)
        show(idleText);
}

void TooltipDisplayPanel::show(const juce::String& newText)
{
    // The poll calls this on every tick, so an unchanged text must not cause a repaint.
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void TooltipDisplayPanel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
    if (text.isEmpty())
        return;
    g.setColour(textColour);
    g.setFont(font);
    g.drawText(text,
               juce::Rectangle<int>(padding, 0, juce::jmax(0, getWidth() - 2 * padding), juce::jmax(0, getHeight())),
               juce::Justification::centredLeft, true);
}

} // namespace ui_core
