// The read-along's times against the committed narrations: each spoken word's onset found from
// the recording's energy, and media/words.txt's start of every Arabic word within 80 ms of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/words.hpp"
#include "prayers/prayers.hpp"
#include "shell/toolkit.hpp"
#include "tests/recordings.hpp"

namespace brisamo::testing {
namespace {

namespace fs = std::filesystem;
using media::ImageSet;

constexpr double rate = 48000;

struct Stretch {
    double start = 0, end = 0;
};

// Where the recording sounds: 5 ms windows louder than 45 dB under the loudest window, split
// wherever the voice is quiet for 100 ms or more (longer than any stop inside a word, shorter
// than the gap the voice leaves between two words).
std::vector<Stretch> sounding(const std::vector<float>& x) {
    const std::size_t hop = 240;
    std::vector<double> level;
    for (std::size_t at = 0; at + hop <= x.size(); at += hop) {
        double sum = 0;
        for (std::size_t i = at; i < at + hop; ++i) sum += double(x[i]) * x[i];
        level.push_back(std::sqrt(sum / hop));
    }
    const double loudest = *std::max_element(level.begin(), level.end());
    const double floor = loudest * std::pow(10.0, -45.0 / 20);
    std::vector<Stretch> out;
    const double window = hop / rate;
    std::size_t quiet = 0;
    bool in = false;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i] >= floor) {
            if (!in) out.push_back({double(i) * window, 0});
            in = true;
            quiet = 0;
            out.back().end = double(i + 1) * window;
        } else if (in && ++quiet * window >= 0.1) {
            in = false;
        }
    }
    return out;
}

const ImageSet& media_images() {
    static const ImageSet images = [] {
        std::string error;
        auto set = ImageSet::load(BRISAMO_MEDIA_DIR, error);
        EXPECT_TRUE(set) << error;
        return set ? *set : ImageSet{};
    }();
    return images;
}

std::vector<media::Word> words_of(int n, std::string_view part) {
    std::vector<media::Word> out;
    const ImageSet& images = media_images();
    for (const media::Word& w : images.words().of(images.find(prayers::page_art_kind(n))))
        if (w.part == part) out.push_back(w);
    return out;
}

// Every stretch of the narration between the Arabic's first and last word is a spoken word: it
// begins within 80 ms of an Arabic word's start, and every Arabic word starts within 80 ms of a
// stretch's onset, or inside a stretch where the reading joins it to the word before
// (bismi-llahi), at least 80 ms into it. The title before and the meaning after are not lit.
TEST(ReadAlong, EveryArabicWordStartsWhereTheNarrationSaysIt) {
    constexpr double tolerance = 0.08;
    for (int n = 1; n <= shell::prayer_count; ++n) {
        SCOPED_TRACE("prayer " + std::to_string(n));
        const std::vector<media::Word> arabic = words_of(n, "arabic");
        ASSERT_FALSE(arabic.empty());
        std::vector<Stretch> spoken;
        std::string error;
        const std::vector<float> recording = recordings::decode_mono(
            fs::path(BRISAMO_MEDIA_DIR) / "snd" / ("soundd" + std::to_string(n) + ".ogg"), error);
        ASSERT_TRUE(error.empty()) << error;
        for (const Stretch& s : sounding(recording))
            if (s.end > arabic.front().start - tolerance && s.start < arabic.back().end)
                spoken.push_back(s);
        ASSERT_FALSE(spoken.empty());
        for (const Stretch& s : spoken) {
            const bool matched = std::any_of(
                arabic.begin(), arabic.end(),
                [&](const media::Word& w) { return std::abs(w.start - s.start) <= tolerance; });
            EXPECT_TRUE(matched) << "the narration says a word at " << s.start
                                 << " s that no word starts at";
        }
        int joined = 0;
        for (const media::Word& w : arabic) {
            const auto at_onset = std::any_of(spoken.begin(), spoken.end(), [&](const Stretch& s) {
                return std::abs(w.start - s.start) <= tolerance;
            });
            const auto inside = std::any_of(spoken.begin(), spoken.end(), [&](const Stretch& s) {
                return w.start >= s.start + tolerance && w.start < s.end;
            });
            joined += !at_onset && inside;
            EXPECT_TRUE(at_onset || inside) << "word " << w.index << " at " << w.start << " s";
        }
        EXPECT_EQ(static_cast<std::size_t>(joined) + spoken.size(), arabic.size())
            << "one onset per spoken word, the joined words inside them";
        // The transliteration is said with the Arabic: its words share the Arabic's span.
        const std::vector<media::Word> latin = words_of(n, "latin");
        ASSERT_FALSE(latin.empty());
        EXPECT_EQ(latin.front().start, arabic.front().start);
        EXPECT_EQ(latin.back().end, arabic.back().end);
    }
}

}  // namespace
}  // namespace brisamo::testing
