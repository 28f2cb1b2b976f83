/*
 * Turns a table into a smoothed one whose largest magnitude is 1, with interior values taken half
 * a step earlier. smoothTransferTable runs the stages in order: scaling down of huge inputs,
 * optional smoothing, half-step resampling and division by the peak. The smoothing weights come
 * from a least-squares polynomial fit, solved through invertInPlace. If that fails the kernel is
 * empty, and savitzkyGolaySmooth then returns its input unchanged.
 */
#include "estimation/TableSmoothing.h"

#include "estimation/CatmullRom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
constexpr int kLargestSmoothingWindow = 99;
constexpr double kPivotFloor = 1e-12;

// The window must be odd to have a centre entry: 10 becomes 11, 2 becomes 3, and 100 or more
// becomes 99.
int smoothingWindowFor(int smoothing)
{
    int window = smoothing;
    if (smoothing >= 100)
        window = kLargestSmoothingWindow;
    else if (smoothing < 3)
        window = 3;
    return window % 2 == 0 ? window + 1 : window;
}

// NaN entries are passed over, because std::max keeps its first argument when the comparison
// fails; an infinite entry makes the peak infinite.
double largestMagnitude(const std::vector<double>& values)
{
    double peak = 0.0;
    for (const double value : values)
        peak = std::max(peak, std::abs(value));
    return peak;
}

// Index into a table of length n, mirrored about the first and last entries without repeating
// them. The window never exceeds n, so one reflection always lands inside.
std::ptrdiff_t mirroredIndex(std::ptrdiff_t index, std::ptrdiff_t n)
{
    // With n = 5, index -2 maps to 2 and index 6 maps to 8 - 6 = 2.
    if (index < 0)
        return -index;
    if (index > n - 1)
        return 2 * (n - 1) - index;
    return index;
}

// Inverts a square matrix by Gauss-Jordan elimination with partial pivoting; false when a
// pivot is too small to trust.
bool invertInPlace(std::vector<std::vector<double>>& matrix, std::vector<std::vector<double>>& inverse)
{
    // Each row operation is applied to both matrices, so when matrix has become the identity,
    // inverse holds the result. The contents of matrix are lost, also on failure.
    const std::size_t size = matrix.size();
    inverse.assign(size, std::vector<double>(size, 0.0));
    for (std::size_t i = 0; i < size; ++i)
        inverse[i][i] = 1.0;

    for (std::size_t column = 0; column < size; ++column)
    {
        std::size_t pivotRow = column;
        // Taking the largest entry of the column as pivot keeps the elimination factors small and
        // limits rounding error.
        for (std::size_t row = column + 1; row < size; ++row)
            if (std::abs(matrix[row][column]) > std::abs(matrix[pivotRow][column]))
                pivotRow = row;

        std::swap(matrix[column], matrix[pivotRow]);
        std::swap(inverse[column], inverse[pivotRow]);

        const double pivot = matrix[column][column];
        // The negated comparison also rejects a NaN pivot.
        if (!(std::abs(pivot) >= kPivotFloor))
            return false;

        for (std::size_t c = 0; c < size; ++c)
        {
            matrix[column][c] /= pivot;
            inverse[column][c] /= pivot;
        }

        for (std::size_t row = 0; row < size; ++row)
        {
            if (row == column)
                continue;
            // Copied first, because the loop below overwrites this entry with zero when it reaches
            // the pivot column.
            const double factor = matrix[row][column];
            for (std::size_t c = 0; c < size; ++c)
            {
                matrix[row][c] -= factor * matrix[column][c];
                inverse[row][c] -= factor * inverse[column][c];
            }
        }
    }
    return true;
}
} // namespace

std::vector<double> savitzkyGolayKernel(int window, int order)
{
    // A polynomial with more coefficients than the window has points would have no unique fit.
    if (window < 3 || window % 2 == 0 || order < 0 || order >= window)
        return {};

    const int halfWidth = window / 2;
    const auto columns = static_cast<std::size_t>(order) + 1;

    // design[r][c] = (r - halfWidth)^c: row r is an offset from the window centre.
    std::vector<std::vector<double>> design(static_cast<std::size_t>(window), std::vector<double>(columns));
    for (int r = 0; r < window; ++r)
    {
        double power = 1.0;
        for (std::size_t c = 0; c < columns; ++c)
        {
            design[static_cast<std::size_t>(r)][c] = power;
            power *= static_cast<double>(r - halfWidth);
        }
    }

    // The normal equations: the design matrix's transpose times itself, summed row by row.
    std::vector<std::vector<double>> normal(columns, std::vector<double>(columns, 0.0));
    for (std::size_t a = 0; a < columns; ++a)
        for (std::size_t b = 0; b < columns; ++b)
            for (const auto& row : design)
                normal[a][b] += row[a] * row[b];

    std::vector<std::vector<double>> inverse;
    if (!invertInPlace(normal, inverse))
        return {};

    std::vector<double> kernel(static_cast<std::size_t>(window), 0.0);
    // At the window centre the fitted polynomial equals its constant term, so only the first row
    // of the inverse is needed. Window 5 with order 3 gives -3, 12, 17, 12, -3, each over 35.
    for (std::size_t r = 0; r < kernel.size(); ++r)
    {
        for (std::size_t c = 0; c < columns; ++c)
            kernel[r] += inverse[0][c] * design[r][c];
        if (!std::isfinite(kernel[r]))
            return {};
    }
    return kernel;
}

std::vector<double> savitzkyGolaySmooth(const std::vector<double>& table, int window)
{
    const std::size_t n = table.size();
    long long w = std::max(window, 3);
    if (w % 2 == 0)
        ++w;
    // Shrinks the window to the largest odd length that fits: a table of 4 entries gets a window
    // of 3. mirroredIndex relies on this limit.
    if (static_cast<long long>(n) < w)
        w = n % 2 == 1 ? static_cast<long long>(n) : static_cast<long long>(n) - 1;

    // A cubic needs at least four points, so a window of 3 takes a parabola, which passes through
    // all three and returns the centre value up to rounding.
    const int order = w >= 4 ? 3 : std::max(static_cast<int>(w) - 1, 1);
    if (w < 3 || n < 3)
        return table;

    const std::vector<double> kernel = savitzkyGolayKernel(static_cast<int>(w), order);
    if (kernel.empty())
        return table;

    const auto length = static_cast<std::ptrdiff_t>(n);
    const auto halfWidth = static_cast<std::ptrdiff_t>(w / 2);
    std::vector<double> smoothed(n);
    // Only the halfWidth outputs at each end have taps outside the table, so only they pay for
    // mirroring.
    const auto edgeValue = [&](std::ptrdiff_t j)
    {
        double sum = 0.0;
        for (std::ptrdiff_t k = -halfWidth; k <= halfWidth; ++k)
            sum += kernel[static_cast<std::size_t>(k + halfWidth)] *
                   table[static_cast<std::size_t>(mirroredIndex(j + k, length))];
        return sum;
    };
    for (std::ptrdiff_t j = 0; j < halfWidth; ++j)
        smoothed[static_cast<std::size_t>(j)] = edgeValue(j);
    for (std::ptrdiff_t j = length - halfWidth; j < length; ++j)
        smoothed[static_cast<std::size_t>(j)] = edgeValue(j);

    // Interior outputs in blocks, taps in the outer loop: every output still sums its taps in
    // the same order, but the inner loop runs across outputs and vectorises.
    constexpr std::ptrdiff_t kBlock = 256;
    double sums[kBlock];
    for (std::ptrdiff_t start = halfWidth; start < length - halfWidth; start += kBlock)
    {
        const std::ptrdiff_t count = std::min(kBlock, length - halfWidth - start);
        std::fill(sums, sums + count, 0.0);
        for (std::ptrdiff_t k = -halfWidth; k <= halfWidth; ++k)
        {
            const double weight = kernel[static_cast<std::size_t>(k + halfWidth)];
            // start + k stays within the table because the interior keeps halfWidth entries clear
            // on both sides.
            const double* source = table.data() + start + k;
            for (std::ptrdiff_t b = 0; b < count; ++b)
                sums[b] += weight * source[b];
        }
        std::copy(sums, sums + count, smoothed.begin() + start);
    }
    return smoothed;
}

std::vector<double> resampleHalfStep(const std::vector<double>& table)
{
    std::vector<double> resampled = table;
    const std::size_t n = table.size();
    // Each output lies midway between entries i - 1 and i, so a ramp 0, 1, 2, 3, 4 gets 1.5 at
    // index 2. The first two and last two entries are copied, which leaves tables of four or fewer
    // unchanged. Reading from table and not from resampled keeps the inputs unshifted.
    for (std::size_t i = 2; i + 2 < n; ++i)
    {
        const double p0 = table[i - 2];
        const double p1 = table[i - 1];
        const double p2 = table[i];
        const double p3 = table[i + 1];
        resampled[i] = catmullRom(p0, p1, p2, p3, 0.5);
    }
    return resampled;
}

std::vector<double> smoothTransferTable(const std::vector<double>& table, int smoothing, double* scaledFrom)
{
    // Set before the early return, so an empty or all-zero table reports a factor of 1.
    if (scaledFrom != nullptr)
        *scaledFrom = 1.0;
    if (table.empty())
        return {};

    // Smoothing, resampling and scaling are linear, so a table near the top of the double
    // range is first brought down by an exact power of two to keep the sums finite. Only that
    // case needs a copy of the table.
    std::vector<double> scaled;
    const double inputPeak = largestMagnitude(table);
    // An infinite peak is left out because no scaling would make it finite.
    if (inputPeak > 0x1p1000 && std::isfinite(inputPeak))
    {
        scaled = table;
        for (double& value : scaled)
            value = std::ldexp(value, -64);
    }
    const std::vector<double>& source = scaled.empty() ? table : scaled;

    std::vector<double> result = smoothing > 1
                                     ? resampleHalfStep(savitzkyGolaySmooth(source, smoothingWindowFor(smoothing)))
                                     : resampleHalfStep(source);

    const double peak = largestMagnitude(result);
    if (peak > 0.0)
        for (double& value : result)
            value /= peak;
    // Multiplying the result by this factor restores the input's scale, so the earlier division by
    // 2^64 has to be undone here as well.
    if (scaledFrom != nullptr && peak > 0.0)
        *scaledFrom = scaled.empty() ? peak : std::ldexp(peak, 64);
    return result;
}
