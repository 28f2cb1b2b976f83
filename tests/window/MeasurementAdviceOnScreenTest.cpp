// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tells about a measurement, on a real X screen with real pointer clicks while
// generated devices play into the processor from an audio thread: a delayed device shows the
// misalignment card, the logo menu's first item aligns it, freezing shows the verdict in the
// help strip, a compressor shows no card, a delay the lags cannot reach asks for a delayed
// route, and Compensate Filters measures the curve between the filters around it.
#include "EditorTestSupport.h"
#include "GestureRecorder.h"
#include "HostWindow.h"
#include "PlayedDevices.h"
#include "ScreenTools.h"

#include "estimation/TransferGrid.h"
#include "processor/FilterCompensationSetting.h"

using namespace editor_test;

namespace
{
constexpr double toneHz = 187.0;
const juce::String misalignedTitle = "Signals Misaligned";

// The number that follows `prefix` in the text.
double numberAfter(const juce::String& text, const juce::String& prefix)
{
    return text.fromFirstOccurrenceOf(prefix, false, false).getDoubleValue();
}

// The items of the open popup menu, top to bottom.
std::vector<juce::Component*> openMenuItems()
{
    std::vector<juce::Component*> items;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent(i);
        if (window == nullptr || window->getName() != "menu" || !window->isShowing())
            continue;
        for (auto* child : window->getChildren())
            if (child->isVisible() && child->getHeight() > 12)
                items.push_back(child);
    }
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
    return items;
}

double maximumDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The largest distance between the table and the device's own curve, tanh(2.2 x) at the
// tone's peak, both normalised to their peaks, over |x| <= 0.95.
double distanceFromTheSoftClip(const std::vector<double>& table)
{
    const double scale = std::tanh(2.2 * 0.8);
    double largest = 0.0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double x = transferGridInput(i);
        if (std::abs(x) <= 0.95)
            largest = std::max(largest, std::abs(table[i] - std::tanh(2.2 * 0.8 * x) / scale));
    }
    return largest;
}

class MeasurementAdviceOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display; run through run-with-window-manager.sh";
        ASSERT_TRUE(played_devices::prepareMonoWithSidechain(processor));
        editor = std::make_unique<PluginProcessorEditor>(processor);
        window = std::make_unique<HostWindow>(*editor);
        ASSERT_TRUE(pumpMessagesUntil([this] { return editor->isShowing(); }, 5000));
        parkPointer();
    }

    void TearDown() override
    {
        player.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        editor.reset();
        pumpMessagesFor(50);
    }

    // On the plot, away from every control: the help strip then shows what has no tooltip.
    void parkPointer() { ASSERT_TRUE(screen_tools::moveTo(Access::visualizer(*editor).getScreenBounds().getCentre())); }

    void play(played_devices::Device device)
    {
        player = std::make_unique<played_devices::Player>(processor, std::move(device));
    }

    bool waitForCard(const juce::String& title, int timeoutMs = 20000)
    {
        return pumpMessagesUntil(
            [&]
            {
                const auto card = Access::card(*editor);
                return card && card->title == title;
            },
            timeoutMs);
    }

    void click(juce::Component& component)
    {
        ASSERT_TRUE(screen_tools::clickAt(component.getScreenBounds().getCentre()));
    }

    // Opens the logo's menu with a click and clicks its item `index`.
    void chooseFromLogoMenu(size_t index)
    {
        click(Access::logo(*editor));
        std::vector<juce::Component*> items;
        ASSERT_TRUE(pumpMessagesUntil(
            [&]
            {
                items = openMenuItems();
                return items.size() > index;
            },
            5000))
            << "the logo menu did not open with item " << index;
        // A menu takes no click in the moment it opens.
        pumpMessagesFor(300);
        click(*openMenuItems()[index]);
        pumpMessagesUntil([] { return openMenuItems().empty(); }, 3000);
        parkPointer();
    }

    void freezeWithACompleteCapture()
    {
        ASSERT_TRUE(pumpMessagesUntil([this] { return processor.isCaptureComplete(); }, 20000));
        click(Access::freeze(*editor));
        ASSERT_TRUE(pumpMessagesUntil([this] { return Access::isFrozen(*editor); }, 5000));
        parkPointer();
    }

    // The verdict line, once one containing `expected` shows in the help strip.
    juce::String waitForVerdictLine(const juce::String& expected)
    {
        pumpMessagesUntil([&] { return Access::tooltip(*editor).getText().contains(expected); }, 60000);
        return Access::tooltip(*editor).getText();
    }

    std::vector<double> publishedCurve()
    {
        std::vector<double> table(static_cast<size_t>(processor.transferFunction.getSize()));
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = processor.transferFunction.getValue(static_cast<int>(i));
        return table;
    }

    void savePicture(const juce::String& name)
    {
        pumpMessagesFor(200);
        screen_tools::writePng(screen_tools::grab(editor->getScreenBounds()), name);
    }

    PluginAudioProcessor processor;
    std::unique_ptr<PluginProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<played_devices::Player> player;
};
} // namespace

TEST_F(MeasurementAdviceOnScreen, ADelayedDeviceShowsTheCardAndAlignLatencyTakesItAway)
{
    // A Y lag set the wrong way round: aligning must move it to X and zero it.
    setParameter(processor, ParameterIds::latencyY, 3.0f);
    constexpr double trueDelay = 37.25;
    play(played_devices::delayedSoftClipOnTone(toneHz, trueDelay));

    ASSERT_TRUE(waitForCard(misalignedTitle));
    const auto card = *Access::card(*editor);
    EXPECT_NEAR(numberAfter(card.message, "Y arrives "), trueDelay, 0.05) << card.message;
    EXPECT_TRUE(card.message.contains("samples after X")) << card.message;
    EXPECT_TRUE(card.hint.startsWith("- Choose Align Latency from the logo menu, or set X Lag to ")) << card.hint;
    EXPECT_TRUE(card.hint.endsWith(" and Y Lag to 0 smp.")) << card.hint;
    savePicture("misaligned-card.png");

    GestureRecorder gesturesX(*processor.valueTreeState.getParameter(ParameterIds::latencyX));
    GestureRecorder gesturesY(*processor.valueTreeState.getParameter(ParameterIds::latencyY));
    chooseFromLogoMenu(0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return parameterValue(processor, ParameterIds::latencyX) > 0.0f; }, 5000));
    EXPECT_NEAR(parameterValue(processor, ParameterIds::latencyX), trueDelay, 0.05);
    EXPECT_EQ(parameterValue(processor, ParameterIds::latencyY), 0.0f);
    const std::vector<std::string> oneGesture { "begin", "value", "end" };
    EXPECT_EQ(gesturesX.recorded(), oneGesture);
    EXPECT_EQ(gesturesY.recorded(), oneGesture);

    EXPECT_TRUE(pumpMessagesUntil([&] { return !Access::card(*editor).has_value(); }, 5000))
        << "the card stays after aligning";
    savePicture("aligned.png");
}

TEST_F(MeasurementAdviceOnScreen, FreezingShowsTheVerdictInTheHelpStrip)
{
    play(played_devices::delayedSoftClipOnTone(toneHz, 0.0));
    freezeWithACompleteCapture();

    const auto line = waitForVerdictLine("error");
    EXPECT_TRUE(line.startsWith("Static curve")) << line;
    EXPECT_TRUE(line.contains("input -")) << line;
    EXPECT_TRUE(line.contains("no filters")) << line;
    savePicture("verdict.png");

    // Over a control the strip shows its tooltip, and the verdict again off it.
    ASSERT_TRUE(screen_tools::moveTo(Access::freeze(*editor).getScreenBounds().getCentre()));
    EXPECT_TRUE(pumpMessagesUntil([&] { return Access::tooltip(*editor).getText() != line; }, 3000));
    parkPointer();
    EXPECT_TRUE(pumpMessagesUntil([&] { return Access::tooltip(*editor).getText() == line; }, 3000));

    click(Access::play(*editor));
    EXPECT_TRUE(pumpMessagesUntil([&] { return Access::tooltip(*editor).getText().isEmpty(); }, 3000))
        << "live, the strip holds no verdict";
}

TEST_F(MeasurementAdviceOnScreen, ACompressorShowsNoCard)
{
    play(played_devices::compressorOnTone(toneHz));
    bool cardShown = false;
    pumpMessagesUntil(
        [&]
        {
            const auto card = Access::card(*editor);
            cardShown = cardShown || (card && card->title == misalignedTitle);
            return Access::alignmentWatch(*editor).looksTaken() >= 8;
        },
        30000);
    EXPECT_GE(Access::alignmentWatch(*editor).looksTaken(), 8) << "the watch looked at too few pairs";
    EXPECT_FALSE(cardShown);
}

TEST_F(MeasurementAdviceOnScreen, ADelayBeyondTheLagsAsksForADelayedRoute)
{
    // Music delayed by 125 ms, as a DAW's route through other plug-ins may.
    constexpr double routeDelay = 6000.0;
    play(played_devices::delayedSoftClipOnMusic(static_cast<int>(routeDelay)));

    ASSERT_TRUE(waitForCard(misalignedTitle));
    const auto card = *Access::card(*editor);
    EXPECT_NEAR(numberAfter(card.message, "Y arrives "), routeDelay, 0.05) << card.message;
    EXPECT_TRUE(card.hint.startsWith("- Delay the sidechain route in the DAW by ")) << card.hint;
    EXPECT_NEAR(numberAfter(card.hint, "in the DAW by "), routeDelay, 0.05) << card.hint;
    savePicture("route-advice-card.png");

    // The lags cannot take it: Align Latency is there but does nothing.
    click(Access::logo(*editor));
    ASSERT_TRUE(pumpMessagesUntil([] { return !openMenuItems().empty(); }, 5000));
    pumpMessagesFor(300);
    click(*openMenuItems().front());
    pumpMessagesFor(500);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ(parameterValue(processor, ParameterIds::latencyX), 0.0f);
    EXPECT_EQ(parameterValue(processor, ParameterIds::latencyY), 0.0f);
}

TEST_F(MeasurementAdviceOnScreen, CompensateFiltersMeasuresTheCurveBetweenTheFilters)
{
    play(played_devices::softClipBeforeADcBlocker(110.0, 50.0));
    freezeWithACompleteCapture();
    const auto asItIs = waitForVerdictLine("high-pass");
    EXPECT_FALSE(asItIs.contains("compensated")) << asItIs;
    const auto curveAsItIs = publishedCurve();
    player->stop();

    chooseFromLogoMenu(2);
    const auto compensated = waitForVerdictLine("compensated");
    EXPECT_TRUE(compensated.contains("high-pass")) << compensated;
    EXPECT_TRUE(processor.compensatesFilters());
    savePicture("compensated-verdict.png");

    // The loop the blocker opened is closed: the curve is the device's own soft clip (measured
    // 1e-4 away from it, against 0.05 as it is).
    const auto curveBetweenFilters = publishedCurve();
    EXPECT_GT(maximumDifference(curveAsItIs, curveBetweenFilters), 0.03);
    EXPECT_LT(distanceFromTheSoftClip(curveBetweenFilters), 0.005);
    EXPECT_GT(distanceFromTheSoftClip(curveAsItIs), 0.03);
    EXPECT_LT(numberAfter(compensated, "error "), numberAfter(asItIs, "error ") - 10.0) << asItIs << "\n"
                                                                                        << compensated;

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const auto tree = juce::ValueTree::readFromData(state.getData(), state.getSize());
    EXPECT_TRUE(filter_compensation::isOn(tree));
}
