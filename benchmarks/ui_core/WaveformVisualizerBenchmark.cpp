// Paint cost of the X-Y plot at the editor's size, for the live view (2048 pairs) and a frozen
// curve (16384 points), with the fine grid on.
#include "ui_core/WaveformVisualizer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Three turns of a sine against the tanh of the same sine 0.2 rad ahead, so the points trace an
// open loop instead of doubling back on one line. Dividing by tanh(2) keeps y within -1 to 1; i =
// 0 gives x = 0 and y of about 0.39.
std::vector<ui_core::WaveformVisualizer::Point> loopPoints(int count)
{
    std::vector<ui_core::WaveformVisualizer::Point> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 3.0 * i / count;
        const double x = std::sin(phase);
        points.push_back({ x, std::tanh(2.0 * std::sin(phase + 0.2)) / std::tanh(2.0) });
    }
    return points;
}

void paintVisualizer(benchmark::State& state)
{
    // Declared first so that JUCE is running before the component exists and until after it is
    // destroyed.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ui_core::WaveformVisualizer visualizer;
    auto style = visualizer.getStyle();
    style.showFineGrid = true;
    style.glowEnabled = false;
    style.cornerRadius = 8.0f;
    visualizer.setStyle(style);
    visualizer.setSize(700, 478);
    visualizer.setCurvePoints(loopPoints(static_cast<int>(state.range(0))));

    juce::Image image(juce::Image::ARGB, 700, 478, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        visualizer.paintEntireComponent(g, false);
        // Using a pixel from the middle of the image keeps the painted result observable.
        benchmark::DoNotOptimize(image.getPixelAt(350, 239));
    }
}
BENCHMARK(paintVisualizer)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
