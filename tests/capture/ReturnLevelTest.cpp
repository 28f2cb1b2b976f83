// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of a return's level before it is measured: generated returns of the probe, each
// as a device and an interface would deliver it.
#include "measurement/ReturnLevelCheck.h"
#include "CliError.h"
#include "analysis/Probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace
{
struct LevelCase
{
    const char* name;
    double rate;
    std::function<double(double)> device; // the return's sample for a probe sample
    double noise;                         // RMS of white noise added
    double offset;                        // DC added
    int bits;                             // the interface's word length; 0: float
    const char* failure;                  // part of the message; nullptr: accepted
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

// The probe through the device, 700 samples late and 1 s longer, as the input recorded it.
std::vector<double> returnOf(const LevelCase& c)
{
    const auto probe = analysis::Probe(c.rate).generate();
    std::vector<double> y(probe.size() + static_cast<size_t>(c.rate), 0.0);
    std::mt19937_64 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (size_t n = 0; n < y.size(); ++n)
    {
        const double x = n >= 700 && n - 700 < probe.size() ? probe[n - 700] : 0.0;
        double v = c.device(x) + c.noise * gauss(random) + c.offset;
        if (c.bits > 0)
        {
            const double steps = std::pow(2.0, c.bits - 1);
            v = std::clamp(std::round(v * steps), -steps, steps - 1.0) / steps;
        }
        y[n] = v;
    }
    return y;
}

class ReturnLevelCheck : public testing::TestWithParam<LevelCase>
{
};

TEST_P(ReturnLevelCheck, AcceptsAUsableReturnAndSaysWhatToChangeOtherwise)
{
    const auto& c = GetParam();
    const auto level = analysis::measureReturnLevel(analysis::Probe(c.rate), returnOf(c));
    std::string message;
    try
    {
        varenne_cli::checkReturnLevel(level, c.rate, "input 2 of the test");
    }
    catch (const varenne_cli::CliError& e)
    {
        message = e.what();
        EXPECT_EQ(e.exitCode, varenne_cli::kExitFailure);
    }
    if (c.failure == nullptr)
        EXPECT_EQ(message, "") << "peak " << level.peak << ", run " << level.flatRun << ", S/N "
                               << level.signalToNoiseDb;
    else
        EXPECT_NE(message.find(c.failure), std::string::npos) << message;
}

double soft(double x)
{
    return 0.8 * std::tanh(2.0 * x);
}

const LevelCase levelCases[] = {
    { "softClipWithInterfaceNoise", 48000, soft, 1e-4, 0.0, 24, nullptr },
    { "digitalLoopback", 48000, [](double x) { return x; }, 0.0, 0.0, 0, nullptr },
    { "hotButBelowTheClipLevel", 48000, [](double x) { return 1.106 * x; }, 1e-5, 0.0, 24, nullptr },
    { "hotSixteenBitsAtHighRate", 192000, [](double x) { return 1.1 * x; }, 0.0, 0.0, 16, nullptr },
    { "offsetInTheLeadIn", 48000, soft, 1e-4, 0.05, 0, nullptr },
    { "justAboveTheNoiseLimit", 48000, soft, 3e-3, 0.0, 0, nullptr },
    { "silentInput", 48000, [](double) { return 0.0; }, 0.0, 0.0, 24,
      "no return on input 2 of the test: it stayed silent (peak zero); check the cable" },
    { "onlyNoise", 48000, [](double) { return 0.0; }, 1e-3, 0.0, 24,
      "no return on input 2 of the test: nothing louder than its noise came back" },
    { "convertersClip", 48000, [](double x) { return 3.0 * x; }, 1e-5, 0.0, 24,
      "the return clips on input 2 of the test (peak 0.00 dBFS): lower the device's output or the interface's input "
      "gain" },
    { "justAtTheClipLevel", 48000, [](double x) { return 1.11 * x; }, 0.0, 0.0, 0,
      "the return clips on input 2 of the test (peak -0.09 dBFS)" },
    { "flatTopsBelowTheClipLevel", 48000, [](double x) { return std::clamp(1.5 * x, -0.95, 0.95); }, 0.0, 0.0, 0,
      "the return clips on input 2 of the test (" },
    // A quiet return is measured as measure measures it: the verdict says what its noise explains.
    { "quietAboveItsNoise", 48000, [](double x) { return 0.001 * soft(x); }, 2e-5, 0.0, 0, nullptr },
    { "twentyDecibelsAboveItsNoise", 48000, soft, 0.05, 0.0, 0, nullptr },
};

INSTANTIATE_TEST_SUITE_P(Returns, ReturnLevelCheck, testing::ValuesIn(levelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReturnLevel, FlatTopsAreCountedAsTheRunOfIdenticalSamples)
{
    std::vector<double> y(48000, 0.0);
    for (size_t n = 0; n < y.size(); ++n)
        y[n] = std::clamp(1.5 * std::sin(2.0 * M_PI * 110.0 * static_cast<double>(n) / 48000.0), -0.95, 0.95);
    const auto level = analysis::measureReturnLevel(analysis::Probe(48000.0), y);
    // 1.5 sin > 0.95 over 2 asin(0.95 / 1.5) / (2 pi) of each period: the flat top's length.
    const double top = (0.5 - std::asin(0.95 / 1.5) / M_PI) * 48000.0 / 110.0;
    EXPECT_NEAR(static_cast<double>(level.flatRun), top, 1.0);
    EXPECT_DOUBLE_EQ(level.flatRunValue, 0.95);
    EXPECT_DOUBLE_EQ(level.peak, 0.95);
}
} // namespace
