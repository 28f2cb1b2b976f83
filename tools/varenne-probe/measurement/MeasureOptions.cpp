// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasureOptions.h"

#include "CliError.h"
#include "MethodNames.h"
#include "measurement/ProbeMeasurement.h"
#include "estimation/CaptureLimits.h"

#include <algorithm>
#include <cmath>

namespace varenne_cli
{
namespace
{
// Latencies beyond the plug-in's range are taken out by moving Y, up to this many samples.
constexpr double largestGivenLatency = 1e7;

// A channel as the user typed it (from 1), as the reader counts it (from 0).
std::optional<int> typedChannel(const Arguments& arguments, const char* name)
{
    if (arguments.value(name) && arguments.value(name)->trim() == "0")
        failUsage(juce::String(name) + ": channels count from 1 (the first channel is 1)");
    if (const auto channel = arguments.integer(name, 1, 256))
        return *channel - 1;
    return std::nullopt;
}
} // namespace

MeasureOptions measureOptionsFrom(const Arguments& arguments)
{
    MeasureOptions options;
    auto& settings = options.settings;
    auto& take = options.take;
    // auto: both methods estimate, and the one that reproduces the take better is written.
    const EstimationMethod methods[] = { EstimationMethod::Mean, EstimationMethod::Odr };
    const auto methodChoice =
        arguments.choice("--method", { "auto", methodOptionName(methods[0]), methodOptionName(methods[1]) });
    options.automaticMethod = methodChoice.value_or(0) == 0;
    settings.method = options.automaticMethod ? EstimationMethod::Mean : methods[*methodChoice - 1];
    settings.smoothing = arguments.integer("--smoothing", 1, 100).value_or(50);
    settings.lengthIndex = arguments.choice("--length", { "16k", "32k", "64k", "128k" }).value_or(2);
    settings.latencyX = arguments.number("--latency-x", 0.0, largestGivenLatency).value_or(0.0);
    settings.latencyY = arguments.number("--latency-y", 0.0, largestGivenLatency).value_or(0.0);
    options.latencyGiven = arguments.has("--latency-x") || arguments.has("--latency-y");
    if (arguments.has("--start") && arguments.has("--newest"))
        failUsage("--start pins the measured window and --newest takes the newest samples; give one or the other");

    take.windowFrames = captureLengthSamples[static_cast<size_t>(settings.lengthIndex)];
    // Counted from 1, as interfaces and DAWs count them.
    if (const auto channel = typedChannel(arguments, "--x-channel"))
        take.channelX = *channel;
    if (const auto channel = typedChannel(arguments, "--y-channel"))
    {
        take.channelY = *channel;
        take.channelYGiven = true;
    }
    if (arguments.has("--newest"))
        take.placement = audio_files::TakeRequest::Placement::newest;
    if (const auto start = arguments.number("--start", 0.0, 1e7))
    {
        take.placement = audio_files::TakeRequest::Placement::at;
        take.startSeconds = *start;
    }
    take.marginSeconds = options.latencyGiven ? 0.0 : maxFoundDelaySeconds;
    // Room for given latencies, beyond the plug-in's range too.
    take.marginFrames = static_cast<juce::int64>(std::ceil(std::max(settings.latencyX, settings.latencyY))) + 1024;
    return options;
}

const std::vector<OptionSpec> measurementOptionSpecs {
    { "--method" }, { "--length" },        { "--latency-x" }, { "--latency-y" }, { "--auto-latency", false },
    { "--start" },  { "--newest", false }, { "--x-channel" }, { "--y-channel" }
};
} // namespace varenne_cli
