// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/TakeFilters.h"

#include "analysis/Frequency.h"
#include "analysis/LevenbergMarquardt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace analysis
{
namespace
{
// The curve between the filters tried: piecewise linear over so many knots across X's range.
// Coarse, but the filters shape what the take holds below a few tens of hertz, which any curve
// near the device's explains the same.
constexpr int knots = 24;
// The pairs the curve is fitted on: the window's, every few when there are more.
constexpr std::size_t fittedPairs = 16384;
// What the high-passes after the curve leave of Y's shape: a response reaching so many samples
// ahead and the rest behind (the converters' low-pass turns the top octave by a few samples).
constexpr int responseTaps = 64;
constexpr int responseLead = 24;
// Coupling filters of gear: one before the curve up to 60 Hz, two after it up to 120 Hz each.
constexpr double highestBeforeHz = 60.0;
constexpr double highestAfterHz = 120.0;
// Starting points for the fit: the corners that most gear's coupling has.
constexpr std::array<double, 3> cornersTried { 0.0, 4.0, 16.0 };
// Filters are kept where they explain at least half of what the curve alone leaves of Y, and
// the curve between them explains Y within this (a device with memory explains itself no better
// with filters it does not have).
constexpr double keptImprovement = 0.5;
constexpr double explainedMisfit = 1e-3;
// A second corner after the curve must lower the misfit by more than this part of it.
constexpr double secondCornerGain = 0.02;
// Where no filters were kept: such filters would at least double what the curve alone leaves,
// if the take held what shows them.
constexpr double testedCornerHz = 5.0;
constexpr double showingRise = 2.0;

// Corners in Hz: the filter before's, and the sum and product of the filter after's two.
struct Corners
{
    double before = 0.0;
    double afterSum = 0.0;
    double afterProduct = 0.0;
};

double prewarped(double hz, double sampleRate)
{
    return 2.0 * std::tan(pi * hz / sampleRate);
}

// Corners lower than this do nothing a take can show: they are none.
constexpr double lowestCornerHz = 0.05;

std::array<double, 2> afterCorners(const Corners& c)
{
    const double root = std::sqrt(std::max(0.0, c.afterSum * c.afterSum - 4.0 * c.afterProduct));
    std::array<double, 2> corners { 0.5 * (c.afterSum - root), 0.5 * (c.afterSum + root) };
    for (double& corner : corners)
        if (!(corner >= lowestCornerHz))
            corner = 0.0;
    return corners;
}

LinearFilter highPassBefore(double hz, double sampleRate)
{
    LinearFilter filter;
    if (hz >= lowestCornerHz)
        filter.sections.push_back(bilinearHighPass(prewarped(hz, sampleRate), 0.0));
    return filter;
}

LinearFilter highPassAfter(const Corners& c, double sampleRate)
{
    LinearFilter filter;
    const auto corners = afterCorners(c);
    const double low = corners[0] > 0.0 ? prewarped(corners[0], sampleRate) : 0.0;
    const double high = corners[1] > 0.0 ? prewarped(corners[1], sampleRate) : 0.0;
    if (high > 0.0)
        filter.sections.push_back(bilinearHighPass(low + high, low * high));
    return filter;
}

// Solves the symmetric positive (semi-)definite system by Cholesky, a little ridge keeping
// unmeasured knots at zero. False when nothing is left to solve.
bool solveRidged(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>& solution)
{
    const std::size_t n = b.size();
    double trace = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        trace += a[i][i];
    if (!(trace > 0.0) || !std::isfinite(trace))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        a[i][i] += 1e-10 * trace / static_cast<double>(n);
    for (std::size_t j = 0; j < n; ++j)
    {
        double d = a[j][j];
        for (std::size_t k = 0; k < j; ++k)
            d -= a[j][k] * a[j][k];
        if (!(d > 0.0))
            return false;
        a[j][j] = std::sqrt(d);
        for (std::size_t i = j + 1; i < n; ++i)
        {
            double s = a[i][j];
            for (std::size_t k = 0; k < j; ++k)
                s -= a[i][k] * a[j][k];
            a[i][j] = s / a[j][j];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        for (std::size_t k = 0; k < i; ++k)
            b[i] -= a[i][k] * b[k];
        b[i] /= a[i][i];
    }
    for (std::size_t i = n; i-- > 0;)
    {
        for (std::size_t k = i + 1; k < n; ++k)
            b[i] -= a[k][i] * b[k];
        b[i] /= a[i][i];
    }
    solution = std::move(b);
    return true;
}

// Where a sample of X through the filter before falls among the knots: the knot below and the
// weight of the one above.
struct KnotPlace
{
    int below = 0;
    double weight = 0.0;
};

KnotPlace placeOf(double u, double peak)
{
    const double t = std::clamp((u / peak + 1.0) * 0.5 * (knots - 1), 0.0, static_cast<double>(knots - 1));
    const int below = std::min(static_cast<int>(t), knots - 2);
    return { below, t - below };
}

// The take as the fit sees it: the curve between the filters, with its knots' values found by
// least squares for each pair of filters tried.
class TakeModel
{
public:
    struct Fit
    {
        bool valid = false;
        std::vector<double> u;            // X through the filter before, over the take
        double peak = 0.0;                // of u over the window's pairs
        std::vector<double> coefficients; // the knots' values, then Y's offset when a filter after removes it
        std::vector<double> residuals;    // over the fitted pairs, in units of Y's RMS there
        double misfit = 0.0;
    };

    TakeModel(const std::vector<double>& takeX, const std::vector<double>& takeY, std::size_t start, double rate)
        : x(takeX), y(takeY), windowStart(start), sampleRate(rate)
    {
        const std::size_t windowLength = y.size() - windowStart;
        const std::size_t stride = std::max<std::size_t>(1, (windowLength + fittedPairs - 1) / fittedPairs);
        for (std::size_t i = windowStart; i < y.size(); i += stride)
            if (std::isfinite(x[i]) && std::isfinite(y[i]))
            {
                rows.push_back(i);
                energy += y[i] * y[i];
            }
    }

    bool usable() const { return !rows.empty() && energy > 0.0 && std::isfinite(energy); }

    Fit fit(const Corners& corners) const
    {
        Fit result;
        result.u = highPassBefore(corners.before, sampleRate).process(x);
        // Over every pair of the window (the estimator's own peak), not only the fitted ones.
        for (std::size_t i = windowStart; i < x.size(); ++i)
            if (std::isfinite(result.u[i]) && std::isfinite(y[i]))
                result.peak = std::max(result.peak, std::abs(result.u[i]));
        if (!(result.peak > 0.0) || !std::isfinite(result.peak))
            return result;

        const auto after = highPassAfter(corners, sampleRate);
        const bool offset = !after.sections.empty();
        const std::size_t unknowns = static_cast<std::size_t>(knots) + (offset ? 1 : 0);
        // Each knot's share of the curve's output, through the filter after, at the fitted pairs:
        // all knots' sections run side by side over the take, so it is read once.
        std::vector<std::vector<double>> columns(unknowns, std::vector<double>(rows.size(), 1.0));
        const BiquadSection section = after.sections.empty() ? BiquadSection {} : after.sections.front();
        std::array<double, knots> in {};
        std::array<double, knots> z1 {};
        std::array<double, knots> z2 {};
        std::size_t row = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            in.fill(0.0);
            if (std::isfinite(result.u[i]))
            {
                const auto p = placeOf(result.u[i], result.peak);
                in[static_cast<std::size_t>(p.below)] = 1.0 - p.weight;
                in[static_cast<std::size_t>(p.below + 1)] = p.weight;
            }
            const bool fitted = row < rows.size() && rows[row] == i;
            for (std::size_t k = 0; k < static_cast<std::size_t>(knots); ++k)
            {
                const double out = section.b0 * in[k] + z1[k];
                z1[k] = section.b1 * in[k] - section.a1 * out + z2[k];
                z2[k] = section.b2 * in[k] - section.a2 * out;
                if (fitted)
                    columns[k][row] = out;
            }
            if (fitted)
                ++row;
        }

        std::vector<std::vector<double>> normal(unknowns, std::vector<double>(unknowns, 0.0));
        std::vector<double> projection(unknowns, 0.0);
        for (std::size_t a = 0; a < unknowns; ++a)
        {
            for (std::size_t r = 0; r < rows.size(); ++r)
                projection[a] += columns[a][r] * y[rows[r]];
            for (std::size_t b = a; b < unknowns; ++b)
            {
                double s = 0.0;
                for (std::size_t r = 0; r < rows.size(); ++r)
                    s += columns[a][r] * columns[b][r];
                normal[a][b] = normal[b][a] = s;
            }
        }
        // A filter after the curve removes its mean, which the pairs then cannot tell: the curve
        // is held at 0 for an input of 0, where it would otherwise float as far as the ridge lets it.
        if (offset)
        {
            double scale = 0.0;
            for (std::size_t a = 0; a < unknowns; ++a)
                scale += normal[a][a];
            const auto zero = placeOf(0.0, 1.0);
            const std::array<std::pair<std::size_t, double>, 2> atZero {
                { { static_cast<std::size_t>(zero.below), 1.0 - zero.weight },
                  { static_cast<std::size_t>(zero.below + 1), zero.weight } }
            };
            for (const auto& [a, wa] : atZero)
                for (const auto& [b, wb] : atZero)
                    normal[a][b] += scale / static_cast<double>(unknowns) * wa * wb;
        }
        if (!solveRidged(std::move(normal), std::move(projection), result.coefficients))
            return result;

        const double scale = 1.0 / std::sqrt(energy);
        result.residuals.resize(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            double predicted = 0.0;
            for (std::size_t a = 0; a < unknowns; ++a)
                predicted += result.coefficients[a] * columns[a][r];
            result.residuals[r] = (y[rows[r]] - predicted) * scale;
            result.misfit += result.residuals[r] * result.residuals[r];
        }
        result.valid = std::isfinite(result.misfit);
        return result;
    }

    double misfitOf(const Corners& corners) const
    {
        const auto f = fit(corners);
        return f.valid ? f.misfit : std::numeric_limits<double>::infinity();
    }

    // The window's pairs as the curve saw them (see TakeFilters::x and y), and the filters as
    // played: the filter after is the high-passes and, after them, the short response that
    // explains what they leave of Y best (the converters' low-pass, a fraction of a sample).
    void compensate(const Fit& f, const Corners& corners, TakeFilters& take) const
    {
        std::vector<double> curve(x.size(), 0.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::isfinite(f.u[i]))
            {
                const auto p = placeOf(f.u[i], f.peak);
                curve[i] = (1.0 - p.weight) * f.coefficients[static_cast<std::size_t>(p.below)] +
                           p.weight * f.coefficients[static_cast<std::size_t>(p.below + 1)];
            }
        auto after = highPassAfter(corners, sampleRate);
        const auto highPassed = after.process(curve);
        after.fir = shortResponse(highPassed);
        after.firStart = -responseLead;
        const auto played = after.process(curve);
        double offset = 0.0;
        if (!after.sections.empty())
        {
            for (std::size_t r : rows)
                offset += y[r] - played[r];
            offset /= static_cast<double>(rows.size());
        }
        double peakX = 0.0;
        for (std::size_t i = windowStart; i < x.size(); ++i)
            if (std::isfinite(x[i]) && std::isfinite(y[i]))
                peakX = std::max(peakX, std::abs(x[i]));
        const double toX = peakX / f.peak;
        take.x.clear();
        take.y.clear();
        for (std::size_t i = windowStart; i < x.size(); ++i)
        {
            take.x.push_back(f.u[i] * toX);
            take.y.push_back(y[i] - offset - played[i] + curve[i]);
        }
        auto& filters = *take.filters;
        filters.before = highPassBefore(corners.before, sampleRate);
        filters.before.gain = toX;
        filters.after = std::move(after);
        filters.shape.highPassHz = corners.before >= lowestCornerHz ? corners.before : 0.0;
        filters.afterCornersHz = afterCorners(corners);
        if (filters.afterCornersHz[0] <= 0.0)
            filters.afterCornersHz = { filters.afterCornersHz[1], 0.0 };
    }

private:
    // The taps g (g[k] acting k - responseLead samples later) that make g * w closest to Y over
    // the fitted pairs, both without their means: from the autocorrelation of w and its
    // correlation with Y (the normal equations, each sum over the pairs' own stretch).
    std::vector<double> shortResponse(const std::vector<double>& w) const
    {
        const std::size_t taps = static_cast<std::size_t>(responseTaps);
        const std::size_t first = rows.front();
        const std::size_t last = rows.back() + 1;
        double meanW = 0.0;
        double meanY = 0.0;
        for (std::size_t i = first; i < last; ++i)
        {
            meanW += w[i];
            meanY += std::isfinite(y[i]) ? y[i] : 0.0;
        }
        meanW /= static_cast<double>(last - first);
        meanY /= static_cast<double>(last - first);
        // w shifted by tap k at sample i: w[i - k + lead], taken as its mean outside the take.
        const auto at = [&](std::size_t i, std::size_t k) -> double
        {
            const auto j = static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(k) + responseLead;
            return j >= 0 && static_cast<std::size_t>(j) < w.size() ? w[static_cast<std::size_t>(j)] - meanW : 0.0;
        };
        std::vector<double> autocorrelation(taps, 0.0);
        std::vector<double> cross(taps, 0.0);
        for (std::size_t k = 0; k < taps; ++k)
            for (std::size_t i = first; i < last; ++i)
            {
                autocorrelation[k] += at(i, 0) * at(i, k);
                if (std::isfinite(y[i]))
                    cross[k] += (y[i] - meanY) * at(i, k);
            }
        std::vector<std::vector<double>> normal(taps, std::vector<double>(taps));
        for (std::size_t a = 0; a < taps; ++a)
            for (std::size_t b = 0; b < taps; ++b)
                normal[a][b] = autocorrelation[a > b ? a - b : b - a];
        std::vector<double> g;
        if (!solveRidged(std::move(normal), std::move(cross), g))
        {
            g.assign(taps, 0.0);
            g[static_cast<std::size_t>(responseLead)] = 1.0;
        }
        return g;
    }

    const std::vector<double>& x;
    const std::vector<double>& y;
    std::size_t windowStart;
    double sampleRate;
    std::vector<std::size_t> rows;
    double energy = 0.0;
};

Corners cornersOf(const std::vector<double>& v)
{
    return { v[0], v[1], v[2] };
}

void withinGearsCorners(std::vector<double>& v)
{
    v[0] = std::clamp(v[0], 0.0, highestBeforeHz);
    v[1] = std::clamp(v[1], 0.0, 2.0 * highestAfterHz);
    // Two real corners (product at most a quarter of the sum squared), the upper one at most the
    // highest (product at least highest times the sum beyond it).
    v[2] = std::clamp(v[2], std::max(0.0, highestAfterHz * (v[1] - highestAfterHz)), 0.25 * v[1] * v[1]);
}
} // namespace

TakeFilters identifyTakeFilters(const std::vector<double>& x, const std::vector<double>& y, std::size_t windowLength,
                                double sampleRate)
{
    TakeFilters take;
    const std::size_t length = std::min(x.size(), y.size());
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || windowLength == 0 || windowLength > length ||
        static_cast<double>(length) < shortestTakeSeconds * sampleRate)
    {
        take.finding = TakeFilterFinding::tooShort;
        return take;
    }
    const std::vector<double> xs(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(length));
    const std::vector<double> ys(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(length));
    const TakeModel model(xs, ys, length - windowLength, sampleRate);
    if (!model.usable())
    {
        take.finding = TakeFilterFinding::tooLittleLowEnd;
        return take;
    }

    take.misfitWithout = model.misfitOf({});
    Corners best;
    double bestMisfit = take.misfitWithout;
    for (double before : cornersTried)
        for (double after : cornersTried)
        {
            const Corners tried { before, after, 0.0 };
            const double m = model.misfitOf(tried);
            if (m < bestMisfit)
            {
                best = tried;
                bestMisfit = m;
            }
        }
    const auto residuals = [&model](const std::vector<double>& v)
    {
        auto f = model.fit(cornersOf(v));
        if (!f.valid)
            f.residuals.assign(1, std::numeric_limits<double>::infinity());
        return f.residuals;
    };
    LeastSquaresSteps steps;
    steps.iterations = 12;
    steps.convergedFraction = 1e-4;
    steps.differenceStep = 1e-4;
    best = cornersOf(fitLeastSquares(residuals, { best.before, best.afterSum, best.afterProduct }, withinGearsCorners,
                                     steps));
    // One corner after the curve where a second explains hardly more: most gear has one, and a
    // take that barely tells two apart would name two for one.
    if (best.afterProduct > 0.0)
    {
        const auto oneCorner = [](std::vector<double>& v)
        {
            v.resize(3);
            v[2] = 0.0;
            withinGearsCorners(v);
        };
        const auto single =
            cornersOf(fitLeastSquares(residuals, { best.before, best.afterSum, 0.0 }, oneCorner, steps));
        const double twoMisfit = model.misfitOf(best);
        const double oneMisfit = model.misfitOf(single);
        if (oneMisfit <= (1.0 + secondCornerGain) * twoMisfit)
            best = single;
    }
    const auto fit = model.fit(best);
    if (!fit.valid)
    {
        take.finding = TakeFilterFinding::tooLittleLowEnd;
        return take;
    }
    take.misfit = fit.misfit;
    if (fit.misfit > explainedMisfit)
    {
        take.finding = TakeFilterFinding::unexplained;
        return take;
    }
    if (fit.misfit <= keptImprovement * take.misfitWithout)
    {
        take.filters.emplace();
        take.filters->misfit = fit.misfit;
        model.compensate(fit, best, take);
        return take;
    }
    // No filters kept: the take either shows there are none, or cannot show them.
    const double tested = model.misfitOf({ testedCornerHz, testedCornerHz, 0.0 });
    take.finding = tested > showingRise * take.misfitWithout ? TakeFilterFinding::none
                                                               : TakeFilterFinding::tooLittleLowEnd;
    return take;
}
} // namespace analysis
