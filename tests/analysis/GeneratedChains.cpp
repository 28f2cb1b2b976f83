// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeneratedChains.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace chains
{
namespace
{
// Generates test signals and sends them through simulated devices whose curve and filters are
// known exactly. play() is the main path: it delays the input, applies the filters before the
// device, the device, the filters after it and the optional anti-alias low-pass, and adds noise
// last. Filter and device state is created anew for each run, and the noise seed is fixed, so
// equal arguments give equal output. The functions after play() make inputs, work out the level
// that reaches the curve, and score a measured table against the true curve.
struct Biquad
{
    // The defaults pass the signal unchanged. The coefficients are already divided by a0, which is
    // therefore not stored.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process(double x)
    {
        const double y = b0 * x + z1;
        // z1 takes the old z2, so it has to be updated before z2 is overwritten.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Bilinear transform of s / (s + 1) and s² / (s² + sqrt(2) s + 1), corner pre-warped.
Biquad highPassSection(const HighPass& h, double rate)
{
    // The corner must lie below half the rate, where the tangent grows without bound. 15 Hz at
    // 48000 gives k of about 0.00098.
    const double k = std::tan(M_PI * h.cornerHz / rate);
    if (h.order == 1)
    {
        // The coefficients n and -n cancel for a constant input, so DC is removed completely.
        const double n = 1.0 / (1.0 + k);
        return { n, -n, 0.0, (k - 1.0) * n, 0.0 };
    }
    // Any order other than 1 ends up here as a second-order section.
    const double n = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
    return { n, -2.0 * n, n, 2.0 * (k * k - 1.0) * n, (1.0 - std::sqrt(2.0) * k + k * k) * n };
}

// Elliptic low-pass, 8th order, 0.1 dB ripple, 90 dB stop band, edge at 0.45 of the rate
// (the same at every rate in normalised terms), as second-order sections.
std::vector<Biquad> antiAliasSections()
{
    return { { 0.42282701279862234, 0.8448033161507552, 0.42282701279862245, 1.0021129216761164, 0.3044503322857064 },
             { 1.0, 1.9848761162538606, 1.0000000000000002, 1.5540615400719036, 0.7183694857653631 },
             { 1.0, 1.9694102443480892, 1.0, 1.78720985754102, 0.8957263592017902 },
             { 1.0, 1.9602634810696078, 0.9999999999999999, 1.8808070062465039, 0.97254815472476 } };
}

// The sections are taken by value, so each call starts from silence and leaves the caller's state
// alone. Running one section over the whole signal before the next gives the same result as
// running them sample by sample.
void filter(std::vector<double>& v, std::vector<Biquad> sections)
{
    for (auto& s : sections)
        for (double& x : v)
            x = s.process(x);
}

std::vector<Biquad> sectionsOf(const std::vector<HighPass>& filters, double rate)
{
    std::vector<Biquad> sections;
    for (const auto& h : filters)
        sections.push_back(highPassSection(h, rate));
    return sections;
}

// v delayed by d samples (any real d): a Blackman-windowed sinc, 257 taps; zero outside v.
std::vector<double> delayed(const std::vector<double>& v, double d, size_t length)
{
    constexpr int half = 128;
    std::vector<double> out(length, 0.0);
    // floor() keeps the fraction in [0, 1) for negative delays too: 2.3 splits into 2 and 0.3,
    // -0.25 into -1 and 0.75.
    const double whole = std::floor(d);
    const double fraction = d - whole;
    std::vector<double> taps(2 * half);
    for (int k = -half + 1; k <= half; ++k)
    {
        const double u = fraction - static_cast<double>(k); // tap at input n - whole - k... offset u
        // The limit at zero is set by hand to avoid 0 / 0. For a whole delay this tap is 1 and the
        // others vanish but for rounding, so the samples are simply moved.
        const double sinc = std::abs(u) < 1e-12 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
        // The window is 1 at the centre and falls to 0.42 - 0.5 + 0.08 = 0 at u = 128, so the sinc
        // ends without a step.
        const double w = 0.42 + 0.5 * std::cos(M_PI * u / half) + 0.08 * std::cos(2.0 * M_PI * u / half);
        taps[static_cast<size_t>(k + half - 1)] = sinc * w;
    }
    for (size_t n = 0; n < length; ++n)
    {
        // Signed, because the positions read near the start lie before the first sample.
        const auto centre = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(whole);
        double sum = 0.0;
        for (int k = -half + 1; k <= half; ++k)
        {
            const std::ptrdiff_t i = centre - k;
            if (i >= 0 && i < static_cast<std::ptrdiff_t>(v.size()))
                sum += v[static_cast<size_t>(i)] * taps[static_cast<size_t>(k + half - 1)];
        }
        out[n] = sum;
    }
    return out;
}

// The analogue prototype at s = j hz / corner, close to the digital section well below half the
// rate. At the corner both orders give a magnitude of about 0.707.
std::complex<double> analogResponse(const HighPass& h, double hz)
{
    const std::complex<double> s(0.0, hz / h.cornerHz);
    return h.order == 1 ? s / (s + 1.0) : s * s / (s * s + std::sqrt(2.0) * s + 1.0);
}
} // namespace

double softClip(double x)
{
    return std::tanh(2.2 * x);
}

double tubeLike(double x)
{
    return std::tanh(2.0 * x + 0.6) - std::tanh(0.6);
}

double hardClip(double x)
{
    return std::clamp(x, -0.6, 0.6);
}

// The curve is captured by value, so the device can outlive the argument. Each output depends on
// its own input sample alone.
Device staticCurve(Curve f)
{
    return [f](const std::vector<double>& x, double)
    {
        std::vector<double> y(x.size());
        std::transform(x.begin(), x.end(), y.begin(), f);
        return y;
    };
}

// Memory by level: the gain follows a smoothed envelope of the clipped signal, rising with 5 ms
// and falling with 100 ms. An envelope of 1 lowers the gain to 1 / (1 + 4) = 0.2, so one input
// value gives different outputs depending on what came before.
Device compressor()
{
    return [](const std::vector<double>& x, double rate)
    {
        const double attack = 1.0 - std::exp(-1.0 / (0.005 * rate));
        const double release = 1.0 - std::exp(-1.0 / (0.1 * rate));
        std::vector<double> y(x.size());
        double envelope = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double v = std::tanh(2.2 * x[n]);
            envelope += (std::abs(v) > envelope ? attack : release) * (std::abs(v) - envelope);
            y[n] = v / (1.0 + 4.0 * envelope);
        }
        return y;
    };
}

Device echo()
{
    return [](const std::vector<double>& x, double rate)
    {
        const auto delay = static_cast<size_t>(0.075 * rate);
        std::vector<double> y(x.size());
        // The echo is added after the clipping. The test on n also keeps the unsigned index from
        // wrapping before the first echo arrives.
        for (size_t n = 0; n < x.size(); ++n)
            y[n] = std::tanh(2.2 * x[n]) + (n >= delay ? 0.3 * std::tanh(2.2 * x[n - delay]) : 0.0);
        return y;
    };
}

Device backlash()
{
    return [](const std::vector<double>& x, double)
    {
        std::vector<double> y(x.size());
        double held = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            // The held value moves only when the input pushes it: it trails by 0.05 on the way up
            // and on the way down, so the two branches lie 0.1 apart along the input.
            held = std::clamp(held, x[n] - 0.05, x[n] + 0.05);
            y[n] = std::tanh(2.2 * held);
        }
        return y;
    };
}

// The gain at DC is a squared, hence the 40 in the exponent: 4 dB gives a of about 1.259 and a
// gain of 1.585. At half the rate the gain is 1, and 0 dB leaves the signal as it is.
analysis::BiquadSection lowShelf(double hz, double db, double rate)
{
    const double a = std::pow(10.0, db / 40.0);
    const double w = 2.0 * M_PI * hz / rate;
    const double cw = std::cos(w);
    const double sa = std::sqrt(a) * std::sin(w) * std::sqrt(2.0);
    const double a0 = (a + 1.0) + (a - 1.0) * cw + sa;
    return { a * ((a + 1.0) - (a - 1.0) * cw + sa) / a0, 2.0 * a * ((a - 1.0) - (a + 1.0) * cw) / a0,
             a * ((a + 1.0) - (a - 1.0) * cw - sa) / a0, -2.0 * ((a - 1.0) + (a + 1.0) * cw) / a0,
             ((a + 1.0) + (a - 1.0) * cw - sa) / a0 };
}

// The gain is a squared at the centre, so -7 dB gives about 0.447, and 1 at DC and at half the
// rate. A larger q narrows the band; it must not be zero.
analysis::BiquadSection peak(double hz, double db, double q, double rate)
{
    const double a = std::pow(10.0, db / 40.0);
    const double w = 2.0 * M_PI * hz / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    return { (1.0 + alpha * a) / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha * a) / a0, -2.0 * std::cos(w) / a0,
             (1.0 - alpha / a) / a0 };
}

// Shares its denominator with the second-order high-pass above; this numerator gives a gain of 1
// at DC and none at half the rate.
analysis::BiquadSection lowPass(double hz, double rate)
{
    const double k = std::tan(M_PI * hz / rate);
    const double n = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
    return { k * k * n, 2.0 * k * k * n, k * k * n, 2.0 * (k * k - 1.0) * n, (1.0 - std::sqrt(2.0) * k + k * k) * n };
}

std::vector<analysis::BiquadSection> toneStack(double rate)
{
    return { lowShelf(120.0, 4.0, rate), peak(650.0, -7.0, 0.7, rate), peak(3500.0, 5.0, 1.2, rate) };
}

// The coefficients are fixed and no rate is passed in, so the edge in hertz moves with the sample
// rate.
std::vector<analysis::BiquadSection> steepLowPass()
{
    return { { 0.35165703875015192, 0.70229590970951361, 0.35165703875015186, 0.86782570686548965, 0.24975749957213728 },
             { 1.0, 1.9779733531706201, 0.99999999999999967, 1.4635315072023987, 0.67817500850027101 },
             { 1.0, 1.9539894318359101, 0.99999999999999989, 1.7291464332996862, 0.86936984522625094 },
             { 1.0, 1.9357787742968193, 0.99999999999999967, 1.8318957530214419, 0.94369835767870902 },
             { 1.0, 1.9252125123063941, 1.0, 1.8758764806210853, 0.97626103864982616 },
             { 1.0, 1.9206273454409355, 1.0, 1.8969939149240527, 0.99341252362770704 } };
}

std::vector<double> play(const std::vector<double>& input, const Device& device, const Chain& chain, double sampleRate,
                         size_t length)
{
    // The requested length is set here; where it runs past the delayed input, zeros follow.
    auto v = delayed(input, chain.delay, length);
    filter(v, sectionsOf(chain.before, sampleRate));
    if (!chain.shapeBefore.empty())
        v = analysis::LinearFilter { 1.0, chain.shapeBefore, {}, 0 }.process(v);
    v = device(v, sampleRate);
    filter(v, sectionsOf(chain.after, sampleRate));
    if (!chain.shapeAfter.empty())
        v = analysis::LinearFilter { 1.0, chain.shapeAfter, {}, 0 }.process(v);
    if (chain.antiAlias)
        filter(v, antiAliasSections());
    std::mt19937_64 random(20261213);
    // The level is relative to 1, so -80 dB means a standard deviation of 0.0001. The noise joins
    // after the filters and is not shaped by them.
    std::normal_distribution<double> gauss(0.0, std::pow(10.0, chain.noiseDb / 20.0));
    for (double& x : v)
        x += gauss(random);
    return v;
}

// Counts the high-passes only, not shapeBefore. A second order at 40 Hz passes about 0.991 of a
// 110 Hz tone; an empty chain gives 1.
double gainBefore(const Chain& chain, double hz)
{
    std::complex<double> h = 1.0;
    for (const auto& f : chain.before)
        h *= analogResponse(f, hz);
    return std::abs(h);
}

std::vector<double> pluckedNotes(double sampleRate, double seconds, const std::vector<double>& partialsHz, double peak,
                                 unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::vector<std::pair<double, double>> partials;
    for (double hz : partialsHz)
        partials.emplace_back(2.0 * M_PI * hz / sampleRate, phase(random));
    std::vector<double> v(static_cast<size_t>(seconds * sampleRate));
    double largest = 0.0;
    for (size_t n = 0; n < v.size(); ++n)
    {
        // The decay starts again every 1.5 s, having fallen to about 0.22, while the partials run
        // on without a break in phase.
        const double sincePluck = std::fmod(static_cast<double>(n) / sampleRate, 1.5);
        double sum = 0.0;
        for (const auto& [omega, phi] : partials)
            sum += std::sin(omega * static_cast<double>(n) + phi);
        v[n] = sum * std::exp(-sincePluck);
        largest = std::max(largest, std::abs(v[n]));
    }
    for (double& s : v)
        s *= largest > 0.0 ? peak / largest : 0.0;
    return v;
}

std::vector<double> musicalPartials(unsigned seed)
{
    std::mt19937_64 random(seed);
    // Drawn evenly in the logarithm, so each octave between 60 and 6000 Hz is equally likely.
    std::uniform_real_distribution<double> frequency(std::log(60.0), std::log(6000.0));
    std::vector<double> hz;
    for (int i = 0; i < 48; ++i)
        hz.push_back(std::exp(frequency(random)));
    return hz;
}

// Plays the input through the part of the chain before the device, with the identity in its place,
// and takes the peak of the last samples, past the filters' start.
double peakBeforeCurve(const std::vector<double>& input, const Chain& chain, double sampleRate, size_t window)
{
    Chain before = chain;
    before.after.clear();
    before.shapeAfter.clear();
    before.antiAlias = false;
    // play() adds noise in any case; -400 dB makes it about 1e-20, far below any level of
    // interest.
    before.noiseDb = -400.0;
    before.delay = 0.0;
    const auto heard =
        play(input, [](const std::vector<double>& v, double) { return v; }, before, sampleRate, input.size());
    double peak = 0.0;
    // The window is held to the input's length, as the unsigned subtraction would wrap otherwise.
    for (size_t i = input.size() - std::min(window, input.size()); i < input.size(); ++i)
        peak = std::max(peak, std::abs(heard[i]));
    return peak;
}

std::vector<double> tone(double hz, double amplitude, double sampleRate, size_t length)
{
    std::vector<double> v(length);
    for (size_t n = 0; n < length; ++n)
        v[n] = amplitude * std::cos(2.0 * M_PI * hz * static_cast<double>(n) / sampleRate);
    return v;
}

// The largest distance between table and curve once the best gain and offset are fitted by least
// squares. A table equal to 0.5 times the curve plus 0.1 scores zero but for rounding; a different
// bend does not.
double shapeError(const std::vector<double>& table, const Curve& curve, double inputPeak, double reach)
{
    // Too short to be a curve: 1.0 is far above the tolerances the tests use, so it fails them.
    if (table.size() < 2)
        return 1.0;
    std::vector<std::pair<double, double>> points;
    double st = 0.0, sv = 0.0, stt = 0.0, stv = 0.0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double x = 2.0 * static_cast<double>(i) / static_cast<double>(table.size() - 1) - 1.0;
        if (std::abs(x) > reach)
            continue;
        // The table's axis runs from -1 to 1, so it is stretched to the input peak before the true
        // curve is asked.
        const double truth = curve(x * inputPeak);
        points.emplace_back(truth, table[i]);
        st += truth;
        sv += table[i];
        stt += truth * truth;
        stv += truth * table[i];
    }
    const double n = static_cast<double>(points.size());
    // The divisor is zero when the true curve is constant over the points kept, so the curve has
    // to vary within reach.
    const double scale = (n * stv - st * sv) / (n * stt - st * st);
    const double offset = (sv - scale * st) / n;
    double worst = 0.0;
    for (const auto& [truth, value] : points)
        worst = std::max(worst, std::abs(scale * truth + offset - value));
    return worst;
}
} // namespace chains
