// SPDX-License-Identifier: GPL-3.0-or-later
// The filters around a curve identified over the whole band from the probe's band section, and
// the clone they make judged on music-like material that no fit saw.
#include "GeneratedChains.h"
#include "analysis/BandFilters.h"
#include "analysis/CaptureAnalysis.h"
#include "analysis/CurveTable.h"
#include "analysis/DeviceClone.h"
#include "analysis/MeasurementPipeline.h"
#include "analysis/Probe.h"
#include "analysis/RecordingPreparation.h"
#include "analysis/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr int captureLength = 65536;
constexpr double chainDelay = 37.25;

struct Measured
{
    analysis::PreparedCapture capture;
    analysis::CurveFit fit;
    analysis::DeviceClone clone;
    double delay = 0.0; // the return's, as the markers measured it and the pairs take it out
};

std::optional<Measured> measure(const chains::Device& device, const chains::Chain& chain, double rate)
{
    const analysis::Probe probe(rate, analysis::ProbeEdition::withBand);
    const auto x = probe.generate();
    const auto y = chains::play(x, device, chain, rate, x.size() + 4096);
    analysis::RecordingRequest request;
    request.probe = probe;
    const auto prepared = analysis::prepareRecording(x, y, request);
    const auto& aligned = prepared.alignment;
    analysis::PreparationSettings settings;
    settings.length = captureLength;
    settings.latencyX = std::round(aligned.residualDelay * 100.0) / 100.0;
    settings.compensateFilters = true;
    settings.delayBasis = analysis::DelayBasis::marker;
    const auto band =
        analysis::bandSectionOf(probe, aligned.x, aligned.y, aligned.probeOffset, settings.latencyX, settings.latencyY);
    EXPECT_TRUE(band.has_value()) << aligned.probeOffset << " " << aligned.x.size() << " " << aligned.y.size() << " " << settings.latencyX << " " << static_cast<int>(aligned.error) << " " << aligned.probe.has_value();
    auto capture = analysis::prepareCapture(aligned.x, aligned.y, settings, band ? &*band : nullptr);
    if (!capture)
        return std::nullopt;
    auto fit = analysis::fitCurve(*capture, EstimationMethod::Mean, 20);
    if (!fit)
        return std::nullopt;
    auto clone = analysis::cloneOf(*capture, *fit, rate);
    {
        // the clone on the measured tone, in time
        const size_t end = aligned.x.size() - 10, start = end - 65536;
        std::vector<double> xs(aligned.x.begin(), aligned.x.begin() + end), ys(aligned.y.begin() + start, aligned.y.begin() + end);
        auto played = analysis::fractionalDelay(settings.latencyX).process(clone.play(xs));
        played.erase(played.begin(), played.begin() + start);
        {
            std::vector<double> d(ys.size());
            for (size_t i = 0; i < d.size(); ++i) d[i] = played[i] - ys[i];
            const auto hd = analysis::measureHarmonics(d, capture->filters.tone.omega, 12);
            const auto hy = analysis::measureHarmonics(ys, capture->filters.tone.omega, 12);
            for (size_t k = 0; k < 12; ++k) printf("     h%zu err %.2e of %.2e\n", k, std::abs(hd[k]), std::abs(hy[k]));
        }
        printf("   tone in time ESR %.2e  curve-only %.1f\n", analysis::errorToSignalRatio(ys, played), analysis::curveAloneErrorDb(*capture, fit->estimate.smoothedTable));
    }
    if (band && capture->filters.band)
    {
        {
            const double g = chains::gainBefore(chain, 110.0) * std::abs(analysis::LinearFilter { 1.0, chain.shapeBefore, {}, 0 }.response(2.0 * M_PI * 110.0 / rate)) / std::abs(analysis::LinearFilter { 1.0, chain.shapeBefore, {}, 0 }.response(0.0 + 1e-9) + 0.0) * 0.0 + chains::gainBefore(chain, 110.0) * std::abs(analysis::LinearFilter { 1.0, chain.shapeBefore, {}, 0 }.response(2.0 * M_PI * 110.0 / rate));
            std::vector<double> table(16384);
            for (size_t i = 0; i < table.size(); ++i)
            {
                const double xi = 2.0 * static_cast<double>(i) / 16383.0 - 1.0;
                table[i] = device(std::vector<double> { xi * capture->peakX * g }, rate)[0];
            }
            auto f = analysis::identifyBandFilters(*band, table, capture->peakX, 1.0, capture->filters.tone.omega, nullptr);
            printf("   TRUE CURVE: d %.3f misfit %.3e hp %.2f ls %.0f/%.2f hs %.0f/%.2f late %.2e\n", f->shape.delaySamples, f->misfit, f->shape.highPassHz, f->shape.lowShelfHz, f->shape.lowShelfDb, f->shape.highShelfHz, f->shape.highShelfDb, f->lateEnergy);
        }
        for (auto start : { analysis::BeforeShape { 10.0, 200.0, 3.0, 3000.0, 0.0 } })
        {
            auto f = analysis::identifyBandFilters(*band, fit->estimate.smoothedTable, capture->peakX, capture->peakY,
                                                   capture->filters.tone.omega, nullptr);
            if (false) printf("   from %.1f %.0f/%.1f: misfit %.3e hp %.2f ls %.0f/%.2f hs %.0f/%.2f late %.2e\n", start.highPassHz, start.lowShelfHz, start.lowShelfDb, f->misfit, f->shape.highPassHz, f->shape.lowShelfHz, f->shape.lowShelfDb, f->shape.highShelfHz, f->shape.highShelfDb, f->lateEnergy);
        }
    }
    const double delay = static_cast<double>(aligned.shift) + settings.latencyX - settings.latencyY;
    return Measured { std::move(*capture), std::move(*fit), std::move(clone), delay };
}

// Music-like material: pink noise from 20 Hz to 20 kHz with a crest like a mix's, `seconds` long
// at a peak of `peak`.
std::vector<double> music(double rate, double seconds, double peak)
{
    const auto n = static_cast<size_t>(seconds * rate);
    std::mt19937_64 random(77);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> white(n);
    for (double& v : white)
        v = gauss(random);
    // Paul Kellet's pink filter, then a band-pass of a high-pass and a low-pass.
    std::vector<double> pink(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = white[i];
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        pink[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
    }
    const analysis::LinearFilter band { 1.0,
                                        { analysis::bilinearHighPass(2.0 * std::tan(M_PI * 20.0 / rate), 0.0),
                                          chains::lowPass(std::min(20000.0, 0.45 * rate), rate) },
                                        {},
                                        0 };
    pink = band.process(pink);
    double largest = 0.0;
    for (double v : pink)
        largest = std::max(largest, std::abs(v));
    for (double& v : pink)
        v *= peak / largest;
    return pink;
}

// The clone's error on music at the probe's level and 6 dB under it, after the device's delay.
std::array<double, 2> heldOutEsr(const Measured& m, const chains::Device& device, const chains::Chain& chain,
                                 double rate)
{
    std::array<double, 2> esr {};
    for (size_t i = 0; i < 2; ++i)
    {
        const auto input = music(rate, 1.0, analysis::probePeak * (i == 0 ? 1.0 : 0.5));
        auto returned = chains::play(input, device, chain, rate, input.size());
        returned.erase(returned.begin(), returned.begin() + 32);
        auto cloned = m.clone.play(analysis::fractionalDelay(m.delay - 32.0).process(input));
        esr[i] = analysis::errorToSignalRatio(returned, cloned);
        {
            std::vector<double> err(returned.size());
            for (size_t k = 0; k < err.size(); ++k) err[k] = returned[k] - cloned[k];
            double total = 0; for (double v : returned) total += v * v;
            for (double edge : { 50.0, 300.0, 2000.0, 8000.0 })
            {
                const analysis::LinearFilter lp { 1.0, { chains::lowPass(edge, rate) }, {}, 0 };
                const auto low = lp.process(err);
                double e = 0; for (double v : low) e += v * v;
                if (false) printf("   err below %5.0f: %.2e\n", edge, e / total);
            }
        }
        double dc = 0, cc = 0;
        for (size_t k = 0; k < cloned.size(); ++k) { dc += returned[k] * cloned[k]; cc += cloned[k] * cloned[k]; }
        const double g = dc / cc;
        for (double& v : cloned) v *= g;
        if (false) printf("   gain %.4f esr after gain %.2e\n", g, analysis::errorToSignalRatio(returned, cloned));
        for (double extra : { -0.5, -0.25, 0.0, 0.25, 0.5 })
        {
            auto c2 = analysis::fractionalDelay(m.delay - 32.0 + extra).process(m.clone.play(input));
            for (double& v : c2) v *= g;
            if (false) printf("   delay %+.2f esr %.2e\n", extra, analysis::errorToSignalRatio(returned, c2));
        }
    }
    return esr;
}

TEST(BandDiagnostics, Print)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        struct Case
        {
            const char* name;
            chains::Curve curve;
            chains::Chain chain;
        };
        std::vector<Case> cases;
        chains::Chain c1 { { { 1, 10.0 } }, {}, false, chainDelay };
        c1.shapeBefore = { chains::lowShelf(200.0, 3.0, rate) };
        c1.shapeAfter = chains::toneStack(rate);
        cases.push_back({ "toneStack", chains::softClip, c1 });
        chains::Chain c2 = c1;
        c2.shapeAfter = { chains::lowPass(6000.0, rate), chains::peak(3000.0, 4.0, 1.0, rate) };
        cases.push_back({ "lp6k", chains::tubeLike, c2 });
        chains::Chain c3 = c1;
        c3.shapeAfter = chains::steepLowPass();
        cases.push_back({ "ellip", chains::hardClip, c3 });
        chains::Chain c4 { { { 1, 12.0 } }, { { 1, 7.0 } }, true, chainDelay };
        cases.push_back({ "coupling", chains::tubeLike, c4 });
        chains::Chain c5 { { { 1, 12.0 } }, { { 1, 7.0 } }, false, chainDelay };
        cases.push_back({ "couplNoAA", chains::tubeLike, c5 });
        chains::Chain c6 { { { 1, 12.0 } }, {}, true, chainDelay };
        cases.push_back({ "couplNoHP", chains::tubeLike, c6 });
        chains::Chain c7 { { { 1, 12.0 } }, { { 1, 7.0 } }, true, chainDelay };
        cases.push_back({ "couplSoft", chains::softClip, c7 });
        for (const auto& c : cases)
        {
            const auto device = chains::staticCurve(c.curve);
            const auto m = measure(device, c.chain, rate);
            ASSERT_TRUE(m.has_value());
            const auto esr = heldOutEsr(*m, device, c.chain, rate);
            const auto& band = m->capture.filters.band;
            const double gain = chains::gainBefore(c.chain, 110.0) *
                                std::abs(analysis::LinearFilter { 1.0, c.chain.shapeBefore, {}, 0 }.response(
                                    2.0 * M_PI * 110.0 / rate));
            const double shape = chains::shapeError(m->fit.estimate.smoothedTable, c.curve,
                                                    analysis::probePeak * gain, 0.98);
            const auto gap = analysis::largestBranchGap(m->capture.x, m->capture.y);
            if (band)
            {
                printf("   curve at 0: %.5f (scale %.4f)\n", analysis::evaluateCurve(m->clone.curve, 0.0), m->clone.outputScale);
                const analysis::LinearFilter trueAfter { 1.0, c.chain.shapeAfter, {}, 0 };
                const analysis::LinearFilter trueBefore { 1.0, c.chain.shapeBefore, {}, 0 };
                const double w0 = 2.0 * M_PI * 110.0 / rate;
                const auto a0 = band->after.response(w0) / trueAfter.response(w0);
                for (double hz : { 0.0, 2.0, 5.0, 8.0, 20.0, 110.0, 1000.0 })
                {
                    const double w = 2.0 * M_PI * hz / rate;
                    printf("   %6.0f Hz after %.4f/%.4f  before %.4f/%.4f\n", hz, std::abs(band->after.response(w) / a0),
                           std::abs(trueAfter.response(w)), std::abs(band->before.response(w)),
                           std::abs(trueBefore.response(w) / trueBefore.response(w0)));
                }
            }
            printf("%6.0f %-10s band %d d %.3f misfit %.2e late %.2e hp %.1f ls %.0f/%.2f hs %.0f/%.2f | shape %.2e gap "
                   "%.2e repro %.1f | ESR %.2e %.2e\n",
                   rate, c.name, band.has_value(), band ? band->shape.delaySamples : 0.0, band ? band->misfit : 0.0, band ? band->lateEnergy : 0.0,
                   band ? band->shape.highPassHz : 0.0, band ? band->shape.lowShelfHz : 0.0,
                   band ? band->shape.lowShelfDb : 0.0, band ? band->shape.highShelfHz : 0.0,
                   band ? band->shape.highShelfDb : 0.0, shape, gap.gap,
                   analysis::reproductionErrorDb(m->capture, m->fit.estimate.smoothedTable), esr[0], esr[1]);
        }
    }
}
} // namespace
