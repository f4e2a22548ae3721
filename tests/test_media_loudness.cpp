// Even loudness of the committed recordings: every narration and song, decoded by the engine's own
// Vorbis reader and measured by tests/loudness.hpp, sits at the pipeline's target of -16 LUFS
// (so all lie within 1 LU of each other) with its true peak at or below -1 dBTP; the meter is
// first checked on signals whose answers are known, then against the figures the pipeline's
// ffmpeg measured (media/loudness.txt), so a new recording that is not levelled fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/loudness.hpp"
#include "tests/recordings.hpp"

namespace brisamo {
namespace {

namespace fs = std::filesystem;
const fs::path media_dir = BRISAMO_MEDIA_DIR;
constexpr double rate = 48000;
constexpr double target_lufs = -16, tolerance_lu = 0.5, ceiling_dbtp = -1;

// `seconds` of a sine of `amplitude` (1 = full scale) at `hz`, starting at `phase` radians.
std::vector<float> tone(double seconds, double hz, double amplitude, double phase = 0) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(
            amplitude *
            std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase));
    return out;
}

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LoudnessMeter, KnownAnswers) {
    struct Case {
        const char* what;
        std::vector<float> signal;
        double lufs;
    };
    // A 997 Hz sine of peak A reads 20 log10(A) - 3.01 LKFS: the K-weighting's gain there is
    // what the -0.691 offset takes back.
    const Case cases[] = {
        {"a -20 dBFS sine", tone(10, 997, 0.1), -23.01},
        {"a full-scale sine", tone(5, 997, 1.0), -3.01},
        // 5 s of tone in silence: the 47 blocks inside the tone and the 6 that overlap its ends
        // by 3/4, 1/2 and 1/4 pass both gates, the silent ones fail the absolute gate:
        // -23.01 + 10 log10(50 / 53).
        {"silence around a tone is gated out absolutely",
         joined(joined(std::vector<float>(5 * 48000, 0.0f), tone(5, 997, 0.1)),
                std::vector<float>(20 * 48000, 0.0f)),
         -23.263},
        // 10 s loud, 10 s 20 dB quieter: ungated the mean is -25.98, so the relative gate lies at
        // -35.98 and drops the 97 quiet blocks; the 97 loud ones and the 3 across the change
        // (mean squares 0.7525, 0.505 and 0.2575 of the loud) remain: -23.01 + 10 log10(0.98515).
        {"a quiet half is gated out relatively", joined(tone(10, 997, 0.1), tone(10, 997, 0.01)),
         -23.075},
        // The response of the 48 kHz coefficients BS.1770 lists: +3.35 dB at 10 kHz against
        // 997 Hz, -13.97 dB at 20 Hz.
        {"a 10 kHz sine is weighted up", tone(5, 10000, 0.1), -19.66},
        {"a 20 Hz sine is weighted down", tone(10, 20, 0.1), -36.98},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(loudness::integrated(c.signal, rate), c.lufs, 0.05) << c.what;

    // At 48 kHz the filters are the ones the standard tabulates.
    std::vector<loudness::Biquad> k = loudness::k_weighting(48000);
    ASSERT_EQ(k.size(), 2u);
    const double listed[2][5] = {{1.53512485958697, -2.69169618940638, 1.19839281085285,
                                  -1.69065929318241, 0.73248077421585},
                                 {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
    for (int s = 0; s < 2; ++s) {
        const double got[5] = {k[s].b0, k[s].b1, k[s].b2, k[s].a1, k[s].a2};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(got[i], listed[s][i], 1e-8) << "stage " << s << " " << i;
    }
    EXPECT_EQ(loudness::integrated(std::vector<float>(48000 * 3, 0.0f), rate), loudness::silence);
    EXPECT_EQ(loudness::integrated(tone(0.3, 997, 0.5), rate), loudness::silence)
        << "shorter than one block";

    // True peak: a 12 kHz sine whose samples fall 45 degrees off its crests peaks 3 dB above
    // its samples; a slow sine's samples already hold its peak.
    std::vector<float> between = tone(1, 12000, 0.5, std::numbers::pi / 4);
    double sample_peak = 0;
    for (float s : between) sample_peak = std::max(sample_peak, static_cast<double>(std::fabs(s)));
    EXPECT_NEAR(20 * std::log10(sample_peak), 20 * std::log10(0.5) - 3.01, 0.01);
    EXPECT_NEAR(loudness::true_peak(between), 20 * std::log10(0.5), 0.1);
    EXPECT_NEAR(loudness::true_peak(tone(1, 440, 0.25)), 20 * std::log10(0.25), 0.05);
    EXPECT_EQ(loudness::true_peak(std::vector<float>(100, 0.0f)), loudness::silence);
}

// The window's Bessel function: its values at the window's ends and middle (x from 0 to 8), and
// wherever the C++ library has the special functions, the library's over the whole range.
TEST(LoudnessMeter, BesselFunctionOfTheWindow) {
    const double known[][2] = {{0, 1},
                               {0.5, 1.0634833707413236},
                               {1, 1.2660658777520082},
                               {2, 2.2795853023360668},
                               {5, 27.23987182360441},
                               {8, 427.56411572180411}};
    for (const auto& [x, value] : known)
        EXPECT_NEAR(loudness::bessel_i0(x), value, value * 1e-14) << x;
#ifdef __cpp_lib_math_special_functions
    for (double x = 0; x <= 8; x += 1.0 / 64) {
        const double reference = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(loudness::bessel_i0(x), reference, reference * 1e-14) << x;
    }
#endif
}

struct Sound {
    std::string name, file;
};

std::vector<Sound> sounds() {
    std::vector<Sound> out;
    std::ifstream in(media_dir / "sounds.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        Sound s;
        if (fields >> s.name >> s.file) out.push_back(s);
    }
    return out;
}

struct Figures {
    double lufs = 0, peak = 0;
};

std::map<std::string, Figures> pipeline_figures() {
    std::map<std::string, Figures> out;
    std::ifstream in(media_dir / "loudness.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string name;
        Figures f;
        if (fields >> name >> f.lufs >> f.peak) out[name] = f;
    }
    return out;
}

TEST(MediaLoudness, EveryRecordingIsAtTheTargetUnderTheCeilingAndAsFfmpegMeasured) {
    const std::vector<Sound> all = sounds();
    ASSERT_EQ(all.size(), 31u);
    const std::map<std::string, Figures> ffmpeg = pipeline_figures();
    double lowest = 0, highest = -100;
    for (const Sound& s : all) {
        SCOPED_TRACE(s.name);
        std::string error;
        std::vector<float> samples = recordings::decode_mono(media_dir / s.file, error);
        ASSERT_TRUE(error.empty()) << error;
        const double lufs = loudness::integrated(samples, rate);
        const double peak = loudness::true_peak(samples);
        EXPECT_NEAR(lufs, target_lufs, tolerance_lu);
        EXPECT_LE(peak, ceiling_dbtp);
        lowest = std::min(lowest, lufs), highest = std::max(highest, lufs);
        auto it = ffmpeg.find(s.name);
        if (it == ffmpeg.end()) {
            ADD_FAILURE() << "not in media/loudness.txt";
            continue;
        }
        // Two meters of the same standard on the same decoded audio.
        EXPECT_NEAR(lufs, it->second.lufs, 0.1);
        EXPECT_NEAR(peak, it->second.peak, 0.3);
    }
    EXPECT_LE(highest - lowest, 2 * tolerance_lu) << "the next button never jumps the volume";
}

}  // namespace
}  // namespace brisamo
