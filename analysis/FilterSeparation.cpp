// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/FilterSeparation.h"
#include "analysis/Frequency.h"

#include "analysis/CaptureAnalysis.h"
#include "analysis/CurveTable.h"
#include "analysis/LevenbergMarquardt.h"
#include "estimation/TransferEstimator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace analysis
{
namespace
{
// Harmonics above this fraction of the sample rate are left out of the fit: there the
// converters' low-pass turns them too.
constexpr double fittedBand = 0.125 * 2.0 * pi;
constexpr std::size_t maxFittedHarmonics = 40;
// Harmonics weaker than this (of the fundamental) carry no usable phase.
constexpr double weakestFittedHarmonic = 1e-6;
// Y must hold at least this much DC (of its fundamental) to keep the curve's mean.
constexpr double dcPresence = 0.01;
// The coupling filters of real gear: corners well below the tone (each at most half its
// frequency, their sum at most 1.5 times it) and no resonance (Q at most 1). A model free to
// resonate near the tone explains a compressor's or an echo's phases as well.
constexpr double largestCornerSum = 1.5;
constexpr double largestCornerProduct = 0.25;
// With the delay known from the probe's markers, the filter before the curve is a high-pass:
// it may only advance the tone, up to what the converters' low-pass moves the marker's delay
// against the tone's (a fraction of a sample; this allows one).
constexpr double delayTolerance = 1.0;

struct Observation
{
    double k = 0.0;
    double theta = 0.0;  // phase of the harmonic against k times the tone's
    double weight = 0.0; // its energy
};

struct Bounds
{
    double lowestPhi = -3.14159265358979323846;
};

struct Parameters
{
    double phi = 0.0; // radians per harmonic number: the filter before (or a delay)
    double b = 0.0;   // in units of the tone's omega
    double c = 0.0;   // in units of omega squared
};

// The section in units of the tone's omega, where harmonic k sits at frequency k: the analog
// response, since HighPassModel::response takes radians per sample through the bilinear map.
std::complex<double> normalisedResponse(double b, double c, double k)
{
    if (b == 0.0 && c == 0.0)
        return 1.0;
    const std::complex<double> s(0.0, k);
    const auto denominator = s * s + b * s + c;
    return std::abs(denominator) == 0.0 ? std::complex<double>(0.0) : s * s / denominator;
}

double modelPhase(const Parameters& p, double k)
{
    return k * p.phi + std::arg(normalisedResponse(p.b, p.c, k));
}

// Energy-weighted mean of sin² of what the model leaves: the phase it cannot explain, taken
// modulo pi since a static curve may return a harmonic either way up.
double misfit(const std::vector<Observation>& observations, const Parameters& p)
{
    double sum = 0.0;
    double weight = 0.0;
    for (const auto& o : observations)
    {
        const double s = std::sin(o.theta - modelPhase(p, o.k));
        sum += o.weight * s * s;
        weight += o.weight;
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

// The phase of the filter before that leaves the fundamental exactly in phase.
Parameters withFundamentalInPhase(const std::vector<Observation>& observations, double b, double c)
{
    Parameters p { 0.0, b, c };
    const double theta1 = observations.front().theta;
    double phi = theta1 - std::arg(normalisedResponse(b, c, 1.0));
    // Modulo pi, nearest zero.
    phi -= pi * std::round(phi / pi);
    p.phi = phi;
    return p;
}

Parameters bounded(Parameters p, const Bounds& bounds)
{
    p.b = std::clamp(p.b, 0.0, largestCornerSum);
    p.c = std::clamp(p.c, 0.0, std::min(largestCornerProduct, p.b * p.b));
    p.phi = std::max(p.phi, bounds.lowestPhi);
    return p;
}

// Levenberg-Marquardt on the residuals sqrt(w) sin(theta - model), within the bounds.
Parameters refine(const std::vector<Observation>& observations, Parameters p, const Bounds& bounds)
{
    const auto toParameters = [](const std::vector<double>& v) { return Parameters { v[0], v[1], v[2] }; };
    const auto residuals = [&observations, &toParameters](const std::vector<double>& v)
    {
        const auto q = toParameters(v);
        std::vector<double> r(observations.size());
        for (std::size_t i = 0; i < observations.size(); ++i)
            r[i] =
                std::sqrt(observations[i].weight) * std::sin(observations[i].theta - modelPhase(q, observations[i].k));
        return r;
    };
    const auto limits = [&bounds, &toParameters](std::vector<double>& v)
    {
        const auto q = bounded(toParameters(v), bounds);
        v = { q.phi, q.b, q.c };
    };
    LeastSquaresSteps steps;
    steps.iterations = 60;
    steps.attemptsPerIteration = 10;
    steps.differenceStep = 1e-7;
    steps.convergedFraction = 1e-15;
    steps.smallestDamping = 1e-12;
    return toParameters(fitLeastSquares(residuals, { p.phi, p.b, p.c }, limits, steps));
}

// The harmonics whose correction by the high-pass after the curve reaches 1e-5 of their size:
// its effect falls with the harmonic number, so the rest are left as they are (and not measured).
std::size_t harmonicsToCorrect(const FilterSeparation& filters)
{
    const std::size_t all = harmonicsBelowNyquist(filters.tone.omega);
    std::size_t count = 2;
    while (count < all &&
           std::abs(filters.after.response(static_cast<double>(count) * filters.tone.omega) - 1.0) > 1e-5)
        ++count;
    return count;
}
} // namespace

std::complex<double> HighPassModel::response(double omega) const
{
    if (b == 0.0 && c == 0.0)
        return 1.0;
    // The bilinear transform's frequency, so that the model is exactly the section a clone plays.
    const std::complex<double> s(0.0, 2.0 * std::tan(0.5 * omega));
    const auto denominator = s * s + b * s + c;
    if (std::abs(denominator) == 0.0)
        return 0.0;
    return s * s / denominator;
}

double HighPassModel::lowerCorner() const
{
    if (resonant())
        return std::sqrt(c);
    return 0.5 * (b - std::sqrt(std::max(0.0, b * b - 4.0 * c)));
}

double HighPassModel::upperCorner() const
{
    if (resonant())
        return std::sqrt(c);
    return 0.5 * (b + std::sqrt(std::max(0.0, b * b - 4.0 * c)));
}

double FilterSeparation::beforeGain() const
{
    return beforePhase > 0.0 ? std::cos(beforePhase) : 1.0;
}

std::optional<double> FilterSeparation::beforeCorner() const
{
    const double corner = std::tan(beforePhase);
    if (delayBasis != DelayBasis::marker || !(corner > negligibleCorner))
        return std::nullopt;
    return tone.omega * corner;
}

std::optional<double> FilterSeparation::afterCorner() const
{
    if (!(after.b > negligibleCorner * tone.omega))
        return std::nullopt;
    return after.b;
}

FilterSeparation separateFilters(const std::vector<double>& x, const std::vector<double>& y, DelayBasis basis)
{
    FilterSeparation result;
    if (x.size() != y.size())
        return result;
    result.tone = findSteadyTone(x);
    if (!result.tone.found)
        return result;
    const double omega = result.tone.omega;
    const auto h = measureHarmonics(y, omega, std::min(harmonicsBelowNyquist(omega), maxFittedHarmonics + 1));
    if (h.size() < 2 || !(std::abs(h[1]) > 0.0) || !std::isfinite(std::abs(h[1])))
        return result;

    const double fundamental = std::abs(h[1]);
    std::vector<Observation> observations;
    for (std::size_t k = 1; k < h.size() && k <= maxFittedHarmonics; ++k)
    {
        const double kd = static_cast<double>(k);
        if (kd * omega > fittedBand && k > 1)
            break;
        const double magnitude = std::abs(h[k]);
        if (magnitude < weakestFittedHarmonic * fundamental)
            continue;
        observations.push_back({ kd, std::arg(h[k]) - kd * result.tone.phase, magnitude * magnitude });
    }

    // A coarse search over the high-pass, the filter before always leaving the fundamental in
    // phase (it carries most of the energy), then a joint refinement.
    Bounds bounds;
    if (basis == DelayBasis::marker)
        bounds.lowestPhi = -delayTolerance * omega;
    Parameters best = bounded(withFundamentalInPhase(observations, 0.0, 0.0), bounds);
    double bestMisfit = misfit(observations, best);
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 20; ++j)
        {
            const double b = largestCornerSum * i / 30.0;
            const double c = 0.05 * j * b * b; // from real corners (c <= b²/4) to resonant ones
            const auto p = bounded(withFundamentalInPhase(observations, b, c), bounds);
            const double m = misfit(observations, p);
            if (m < bestMisfit)
            {
                best = p;
                bestMisfit = m;
            }
        }
    best = refine(observations, best, bounds);
    bestMisfit = misfit(observations, best);

    result.estimated = true;
    result.delayBasis = basis;
    result.beforePhase = best.phi;
    result.after = { best.b * omega, best.c * omega * omega };
    result.phaseMisfit = std::sqrt(bestMisfit);
    result.explained = result.phaseMisfit <= explainedPhaseMisfit;
    result.returnHoldsDc = std::abs(h[0]) >= dcPresence * fundamental;
    const double beforeCorner = std::tan(std::abs(best.phi));
    const bool turnsX = basis != DelayBasis::given && beforeCorner > negligibleCorner;
    result.compensate = result.explained && (best.b > negligibleCorner || turnsX);
    for (int k = 1; k <= reportedHarmonics && static_cast<std::size_t>(k) < h.size(); ++k)
    {
        const auto response = result.after.response(k * omega);
        result.harmonics.push_back({ k, std::arg(response), std::abs(response) });
    }
    return result;
}

namespace
{
// Y's harmonics freed of the band's filter after the curve, X's tone turned by the one before
// (unit gain at the tone). Where the filter after all but removes a harmonic, what is left of it
// is mostly noise: it is divided out only as far as the filter stands above 1/20 of its gain at
// the tone.
CompensatedPairs compensateBand(const std::vector<double>& x, const std::vector<double>& y, double omega,
                                const BandFilters& band)
{
    CompensatedPairs pairs { x, y };
    auto h = measureAudibleHarmonics(y, omega);
    const auto toneX = measureHarmonics(x, omega, 2);
    if (std::abs(toneX[1]) > 0.0 && std::abs(h[1]) > 0.0)
    {
        // A static curve returns its fundamental in phase with the tone it is driven by, or
        // upside down as the curve the filters were found around does: X is turned to Y's
        // fundamental as the filter after leaves it. So the pairs are as exact as the filter
        // after is, whatever the split of the phase between the two.
        const double flip = band.curveUpright ? 0.0 : pi;
        const double turn = std::arg(h[1] / band.after.response(omega) * std::polar(1.0, flip) / toneX[1]);
        const std::vector<std::complex<double>> turned { 0.0, toneX[1] * (std::polar(1.0, turn) - 1.0) };
        addHarmonics(pairs.x, omega, turned);
    }

    const double floor = 0.05 * std::abs(band.after.response(omega));
    for (std::size_t k = 0; k < h.size(); ++k)
    {
        const auto response = band.after.response(static_cast<double>(k) * omega);
        const double gain = std::abs(response);
        if (k == 0)
            // A mean the filter after removed cannot be brought back: it is left as it is.
            h[0] = gain >= floor ? h[0] * (1.0 / response - 1.0) : 0.0;
        else
            h[k] = gain >= floor ? h[k] * (1.0 / response - 1.0)
                                 : h[k] * (std::conj(response) / (floor * floor) - 1.0);
    }
    addHarmonics(pairs.y, omega, h);
    return pairs;
}
} // namespace

CompensatedPairs compensateFilters(const std::vector<double>& x, const std::vector<double>& y,
                                   const FilterSeparation& filters)
{
    CompensatedPairs pairs { x, y };
    if (!filters.compensate || filters.onTake || x.size() != y.size() || x.empty())
        return pairs;
    const double omega = filters.tone.omega;
    if (filters.band)
        return compensateBand(x, y, omega, *filters.band);

    // X turned by the filter before: its tone moved by the filter's phase, the rest kept.
    if (filters.delayBasis != DelayBasis::given)
    {
        const auto toneX = measureHarmonics(x, omega, 2);
        const std::vector<std::complex<double>> turn { 0.0, toneX[1] * (std::polar(1.0, filters.beforePhase) - 1.0) };
        addHarmonics(pairs.x, omega, turn);
    }

    // Y's harmonics freed of the high-pass after the curve; its DC cannot be brought back.
    auto h = measureHarmonics(y, omega, harmonicsToCorrect(filters));
    h[0] = 0.0;
    for (std::size_t k = 1; k < h.size(); ++k)
    {
        const auto response = filters.after.response(static_cast<double>(k) * omega);
        h[k] = std::abs(response) > 0.0 ? h[k] * (1.0 / response - 1.0) : 0.0;
    }
    addHarmonics(pairs.y, omega, h);
    return pairs;
}

std::vector<double> applyFilterAfter(const std::vector<double>& curveOutput, const FilterSeparation& filters)
{
    auto out = curveOutput;
    if (!filters.compensate || curveOutput.empty())
        return out;
    if (filters.onTake && filters.band)
        return filters.band->after.process(curveOutput);
    const double omega = filters.tone.omega;
    auto h = filters.band ? measureAudibleHarmonics(curveOutput, omega)
                          : measureHarmonics(curveOutput, omega, harmonicsToCorrect(filters));
    for (std::size_t k = 0; k < h.size(); ++k)
    {
        const double w = static_cast<double>(k) * omega;
        h[k] *= (filters.band ? filters.band->after.response(w) : filters.after.response(w)) - 1.0;
    }
    addHarmonics(out, omega, h);
    return out;
}

double reproductionWithFiltersDb(const std::vector<double>& table, const std::vector<double>& compensatedX,
                                 const std::vector<double>& returnedY, const FilterSeparation& filters)
{
    if (!filters.compensate)
        return reproductionErrorDb(table, compensatedX, returnedY);
    std::vector<double> curveOutput(compensatedX.size());
    for (std::size_t i = 0; i < compensatedX.size(); ++i)
        curveOutput[i] = evaluateCurve(table, compensatedX[i]);
    return residualDb(predictionResidual(applyFilterAfter(curveOutput, filters), returnedY));
}

std::vector<double> placedAtZero(std::vector<double> table)
{
    if (table.empty())
        return table;
    const double atZero = evaluateCurve(table, 0.0);
    double peak = 0.0;
    for (double& v : table)
    {
        v -= atZero;
        peak = std::max(peak, std::abs(v));
    }
    if (peak > 0.0 && std::isfinite(peak))
        for (double& v : table)
            v /= peak;
    return table;
}
} // namespace analysis
