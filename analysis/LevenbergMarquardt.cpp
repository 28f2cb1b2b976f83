// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/LevenbergMarquardt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace analysis
{
namespace
{
using Matrix = std::vector<std::vector<double>>;

// Fits parameters by repeated damped linear solves. fitLeastSquares keeps the accepted parameters,
// their residuals and their cost; each iteration estimates the Jacobian, forms the normal
// equations and has solve() propose a step, raising the damping until one lowers the cost. The
// three are replaced together, so the next Jacobian starts from residuals that belong to the
// current parameters. The fit ends when the iterations run out, a gain is small or no attempt
// helps.
double sumOfSquares(const std::vector<double>& r)
{
    double s = 0.0;
    for (double v : r)
        s += v * v;
    return s;
}

// Solves m s = g by Gaussian elimination with partial pivoting; false when singular.
bool solve(Matrix m, std::vector<double> g, std::vector<double>& s)
{
    // Both m and g are copies, so elimination leaves the caller's matrix intact for another
    // attempt.
    const std::size_t n = g.size();
    for (std::size_t col = 0; col < n; ++col)
    {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < n; ++row)
            if (std::abs(m[row][col]) > std::abs(m[pivot][col]))
                pivot = row;
        // The negated test rejects a NaN pivot as well as a zero one.
        if (!(std::abs(m[pivot][col]) > 0.0))
            return false;
        std::swap(m[col], m[pivot]);
        std::swap(g[col], g[pivot]);
        for (std::size_t row = col + 1; row < n; ++row)
        {
            const double f = m[row][col] / m[col][col];
            for (std::size_t k = col; k < n; ++k)
                m[row][k] -= f * m[col][k];
            g[row] -= f * g[col];
        }
    }
    s.assign(n, 0.0);
    // The test reads row before the decrement, so the body runs from n - 1 down to 0 without the
    // unsigned index wrapping.
    for (std::size_t row = n; row-- > 0;)
    {
        double v = g[row];
        for (std::size_t k = row + 1; k < n; ++k)
            v -= m[row][k] * s[k];
        s[row] = v / m[row][row];
    }
    return true;
}
} // namespace

std::vector<double> fitLeastSquares(const Residuals& residuals, std::vector<double> p, const ParameterLimits& limits,
                                    const LeastSquaresSteps& steps)
{
    const std::size_t n = p.size();
    limits(p);
    auto r = residuals(p);
    double cost = sumOfSquares(r);
    if (n == 0 || !std::isfinite(cost))
        return p;
    double damping = 1e-3;
    for (int iteration = 0; iteration < steps.iterations; ++iteration)
    {
        Matrix jacobian(n);
        for (std::size_t j = 0; j < n; ++j)
        {
            auto q = p;
            // With the default step, a parameter of 200 moves by 0.002 and one of 0.01 by 0.00001.
            // The moved point does not pass through limits, so residuals must accept values
            // slightly past an upper limit.
            const double h = steps.differenceStep * std::max(1.0, std::abs(q[j]));
            q[j] += h;
            const auto moved = residuals(q);
            jacobian[j].assign(r.size(), 0.0);
            for (std::size_t i = 0; i < r.size() && i < moved.size(); ++i)
                jacobian[j][i] = (moved[i] - r[i]) / h;
        }
        Matrix normal(n, std::vector<double>(n, 0.0));
        std::vector<double> gradient(n, 0.0);
        for (std::size_t u = 0; u < n; ++u)
        {
            for (std::size_t i = 0; i < r.size(); ++i)
                gradient[u] += jacobian[u][i] * r[i];
            for (std::size_t v = u; v < n; ++v)
            {
                double s = 0.0;
                for (std::size_t i = 0; i < r.size(); ++i)
                    s += jacobian[u][i] * jacobian[v][i];
                // The matrix is symmetric, so only its upper half is computed.
                normal[u][v] = normal[v][u] = s;
            }
        }
        bool improved = false;
        for (int attempt = 0; attempt < steps.attemptsPerIteration && !improved; ++attempt)
        {
            auto damped = normal;
            std::vector<double> minusGradient(n);
            for (std::size_t u = 0; u < n; ++u)
            {
                // The small constant keeps the diagonal above zero for a parameter that does not
                // affect the residuals.
                damped[u][u] += damping * (normal[u][u] + 1e-12);
                minusGradient[u] = -gradient[u];
            }
            std::vector<double> step;
            if (!solve(damped, minusGradient, step))
            {
                damping *= 10.0;
                continue;
            }
            auto q = p;
            for (std::size_t j = 0; j < n; ++j)
                q[j] += step[j];
            // Limits apply before the cost is taken, so the cost compared is that of the
            // parameters kept.
            limits(q);
            auto rq = residuals(q);
            const double next = sumOfSquares(rq);
            if (std::isfinite(next) && next < cost)
            {
                // Decided before cost is overwritten. At the default fraction, a cost of 100 must
                // fall by at least 0.0001 for the fit to go on.
                const bool converged = cost - next < steps.convergedFraction * std::max(cost, 1e-300);
                p = std::move(q);
                r = std::move(rq);
                cost = next;
                damping = std::max(damping / 10.0, steps.smallestDamping);
                improved = true;
                if (converged)
                    return p;
            }
            else
                damping *= 10.0;
        }
        // Another iteration would rebuild the same Jacobian from unchanged parameters.
        if (!improved)
            break;
    }
    return p;
}
} // namespace analysis
