// The songs loop in time: each recording is a whole number of bars of its own tempo and meter
// (read from its note data, media/src/songs/NN.txt), so the beat goes on across the seam; it
// starts on the first downbeat and its last bar is not silence; and the jump from the last
// sample back to the first is no larger than the song's own steps (its 99.9th percentile), so
// the seam does not click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/recordings.hpp"

namespace brisamo {
namespace {

namespace fs = std::filesystem;
const fs::path media_dir = BRISAMO_MEDIA_DIR;
const fs::path songs_dir = fs::path(BRISAMO_SOURCE_DIR) / "media" / "src" / "songs";
constexpr double rate = 48000;

struct Meter {
    int tempo = 0;        // quarter notes a minute
    double quarters = 0;  // a bar's length in quarter notes
};

// The 'tempo:' and 'meter:' lines of a song's note data; zero where one is missing.
Meter meter_of(const fs::path& path) {
    static const std::map<std::string, double> bar_quarters{
        {"4/4", 4}, {"3/4", 3}, {"2/4", 2}, {"6/8", 3}};
    Meter m;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, value;
        fields >> key >> value;
        if (key == "tempo:") m.tempo = std::stoi(value);
        if (key == "meter:" && bar_quarters.contains(value)) m.quarters = bar_quarters.at(value);
    }
    return m;
}

double rms_db(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return 10 * std::log10(std::max(sum / static_cast<double>(to - from), 1e-20));
}

TEST(MediaLoop, EverySongIsWholeBarsAndJoinsWithoutAClick) {
    for (int n = 1; n <= 19; ++n) {
        const std::string name = "lagu" + std::to_string(n);
        SCOPED_TRACE(name);
        const std::string source = (n < 10 ? "0" : "") + std::to_string(n) + ".txt";
        const Meter m = meter_of(songs_dir / source);
        ASSERT_GT(m.tempo, 0) << source << ": no tempo";
        ASSERT_GT(m.quarters, 0) << source << ": no meter";
        std::string error;
        const std::vector<float> x =
            recordings::decode_mono(media_dir / "snd" / (name + ".ogg"), error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_GT(x.size(), 48000u);

        const double bar = m.quarters * 60 / m.tempo;
        const double seconds = static_cast<double>(x.size()) / rate;
        const double bars = seconds / bar;
        EXPECT_NEAR(bars * bar, std::round(bars) * bar, 0.005)
            << seconds << " s is " << bars << " bars of " << bar << " s";

        const auto bar_samples = static_cast<std::size_t>(bar * rate);
        EXPECT_GT(rms_db(x, 0, 960), -40)
            << "the first 20 ms are silent: a lead-in before the beat";
        EXPECT_GT(rms_db(x, x.size() - bar_samples, x.size()), -50) << "the last bar is silent";

        std::vector<float> steps(x.size() - 1);
        for (std::size_t i = 0; i + 1 < x.size(); ++i) steps[i] = std::fabs(x[i + 1] - x[i]);
        auto at = steps.begin() + static_cast<long>(static_cast<double>(steps.size()) * 0.999);
        std::nth_element(steps.begin(), at, steps.end());
        EXPECT_LE(std::fabs(x.front() - x.back()), *at)
            << "the seam jumps further than the song does";
    }
}

}  // namespace
}  // namespace brisamo
