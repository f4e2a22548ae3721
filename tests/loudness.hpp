// A loudness meter for the tests (ITU-R BS.1770-4, as EBU R128 uses it): integrated loudness of
// a mono signal with K-weighting, 400 ms blocks every 100 ms, the absolute gate at -70 LKFS and
// the relative gate 10 LU under the absolutely gated level; and the true peak, the largest
// magnitude of the signal oversampled four times. It is our own, independent of the media
// pipeline's ffmpeg, so each checks the other.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace brisamo::loudness {

// One second-order section, direct form I, in double precision.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting's two stages at `rate`: the head's high shelf (+4 dB above about 1.7 kHz)
// and the revised low-frequency B-curve (a high-pass near 38 Hz), from their analogue
// prototypes by the bilinear transform; at 48 kHz they give the coefficients BS.1770 lists.
inline std::vector<Biquad> k_weighting(double rate) {
    const double pi = std::numbers::pi;
    double k = std::tan(pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                 (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate), q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad high_pass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    return {shelf, high_pass};
}

inline constexpr double silence = -std::numeric_limits<double>::infinity();

// Integrated loudness in LKFS (= LUFS) of mono `samples` at `rate`; -infinity when no block
// passes the absolute gate.
inline double integrated(const std::vector<float>& samples, double rate) {
    std::vector<Biquad> filters = k_weighting(rate);
    std::vector<double> squares(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = samples[i];
        for (Biquad& f : filters) v = f.step(v);
        squares[i] = v * v;
    }
    // Mean squares of the 400 ms blocks, which start every 100 ms.
    const auto block = static_cast<std::size_t>(std::lround(0.4 * rate));
    const auto hop = block / 4;
    std::vector<double> sums(squares.size() + 1, 0.0);
    for (std::size_t i = 0; i < squares.size(); ++i) sums[i + 1] = sums[i] + squares[i];
    std::vector<double> blocks;
    for (std::size_t start = 0; start + block <= squares.size(); start += hop)
        blocks.push_back((sums[start + block] - sums[start]) / static_cast<double>(block));
    auto level = [](double mean_square) { return -0.691 + 10 * std::log10(mean_square); };
    auto gated_mean = [&](double threshold) {
        double total = 0;
        int count = 0;
        for (double z : blocks)
            if (z > 0 && level(z) > threshold) total += z, ++count;
        return count ? total / count : 0.0;
    };
    double absolute = gated_mean(-70);
    if (absolute <= 0) return silence;
    double relative = gated_mean(std::max(-70.0, level(absolute) - 10));
    return relative > 0 ? level(relative) : silence;
}

// The modified Bessel function of the first kind of order 0, which the Kaiser window below is
// made of, by its power series: the sum over k of ((x / 2)^k / k!)^2, every term positive, summed
// until a term no longer changes the sum (about 30 terms for the window's largest x, 8). The C++
// library's std::cyl_bessel_i is not in every library (libc++ has none of the special
// functions); where it is, the tests check this against it.
inline double bessel_i0(double x) {
    const double half = x / 2;
    double term = 1, sum = 1;
    for (int k = 1; sum + term != sum; ++k) {
        term *= (half / k) * (half / k);
        sum += term;
    }
    return sum;
}

// True peak in dBTP: the largest magnitude of `samples` upsampled four times by a windowed-sinc
// interpolator (Kaiser, 24 taps a phase), so that peaks between the samples count.
inline double true_peak(const std::vector<float>& samples) {
    constexpr int phases = 4, taps = 24, length = phases * taps;
    double kernel[length];
    const double beta = 8.0, centre = (length - 1) / 2.0;
    for (int n = 0; n < length; ++n) {
        double t = (n - centre) / phases;
        double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        double r = (n - centre) / centre;
        kernel[n] = sinc * bessel_i0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel_i0(beta);
    }
    // The interpolated value between samples is at most `gain` times the largest sample the
    // kernel reaches, so only stretches with a sample above peak / gain can raise the peak:
    // the others are skipped, which keeps the meter quick without changing its answer.
    double gain = 0, peak = 0;
    for (int p = 0; p < phases; ++p) {
        double sum = 0;
        for (int k = 0; k < taps; ++k) sum += std::fabs(kernel[k * phases + p]);
        gain = std::max(gain, sum);
    }
    for (float s : samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    const std::size_t count = samples.size();
    std::vector<std::size_t> loud_before(count + 1, 0);  // samples above peak / gain before i
    for (std::size_t i = 0; i < count; ++i)
        loud_before[i + 1] = loud_before[i] + (std::fabs(samples[i]) * gain > peak ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t first = i + 1 >= taps ? i + 1 - taps : 0;
        if (loud_before[i + 1] == loud_before[first]) continue;
        for (int p = 0; p < phases; ++p) {
            double v = 0;  // the interpolated value of phase p: the kernel over x[i], x[i-1], ...
            for (std::size_t k = 0; k < taps && k <= i; ++k)
                v += kernel[k * phases + p] * samples[i - k];
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak > 0 ? 20 * std::log10(peak) : silence;
}

}  // namespace brisamo::loudness
