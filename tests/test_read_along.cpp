// The read-along: media/words.txt's reader and its faults, and the prayer pages driven frame by
// frame, the light in the draw list checked against the voice's position
// (test_read_along_sound.cpp holds the manifest measured against the narrations).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/media/words.hpp"
#include "prayers/prayers.hpp"
#include "shell/toolkit.hpp"
#include "tests/app_fixture.hpp"

namespace brisamo::testing {
namespace {

namespace fs = std::filesystem;
using media::Box;
using media::ImageSet;

// ---- the manifest's reader ------------------------------------------------------------------

TEST(Words, ManifestReadsEachPartsWordsInOrderAndNamesTheLineOfAFault) {
    // The images must exist first: a line's image name is looked up in this set, and its box is
    // checked against the image's size. Added in this order, `page` is index 0 and `button` index
    // 1, the indices `of` takes below.
    ImageSet images;
    images.add({"page", 540, 640, 0, 0, 1});
    images.add({"button", 90, 90, 0, 0, 1});
    std::string error;
    auto words = media::parse_words(
        "# c\npage arabic 0 1.5 2 300 100 400 180\npage latin 0 1.5 2.5 10 300 60 330\n"
        "page arabic 1 2 3.25 200 100 290 180  # comment\n",
        "w.txt", images, error);
    ASSERT_TRUE(words) << error;
    ASSERT_EQ(words->of(0).size(), 3u);
    EXPECT_TRUE(words->of(1).empty());
    EXPECT_TRUE(words->of(7).empty()) << "an index past the images has no words";
    // Words keep file order, with the parts mixed: entry 0 is arabic 0, entry 1 latin 0, and entry
    // 2 arabic 1, which counts on from arabic 0 across the latin line between them.
    const media::Word& second = words->of(0)[2];
    EXPECT_EQ(second.part, "arabic");
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(second.box.left, 200);
    // A word's interval is half-open: 2 to 3.25 holds 2 and 3.2499 but not 3.25, so a word
    // starting at 3.25 could follow without both being said at that instant.
    EXPECT_TRUE(second.said_at(2) && second.said_at(3.2499) && !second.said_at(3.25) &&
                !second.said_at(1.99));

    const std::string first = "page arabic 0 1 2 10 10 20 20\n";
    struct Case {
        std::string text, error;
    };
    // Each text holds one fault and its exact message. The nan case matters because every ordered
    // comparison with nan is false, so a check that only looked for `end <= start` would let it
    // through. The box cases cover an edge past the image (541 of 540), left and right swapped, a
    // negative edge and an infinite one.
    const Case cases[] = {
        {"page arabic 0 1 2 10 10 20\n",
         "w.txt:1: expected `image part word start end left top right bottom`"},
        {"page arabic 0 1 x 10 10 20 20\n",
         "w.txt:1: expected `image part word start end left top right bottom`"},
        {"sky arabic 0 1 2 10 10 20 20\n", "w.txt:1: image `sky` is not in images.txt"},
        {"page ar/x 0 1 2 10 10 20 20\n",
         "w.txt:1: part `ar/x` is not letters, digits and '_' only"},
        {"page arabic 1 1 2 10 10 20 20\n", "w.txt:1: word 1 of `page arabic` should be word 0"},
        {first + "page arabic 0 2 3 10 10 20 20\n",
         "w.txt:2: word 0 of `page arabic` should be word 1"},
        {first + "page arabic 2 2 3 10 10 20 20\n",
         "w.txt:2: word 2 of `page arabic` should be word 1"},
        {"page arabic 0 2 2 10 10 20 20\n",
         "w.txt:1: times 2 to 2 are not a start before an end within a day"},
        {"page arabic 0 -1 2 10 10 20 20\n",
         "w.txt:1: times -1 to 2 are not a start before an end within a day"},
        {"page arabic 0 nan 2 10 10 20 20\n",
         "w.txt:1: times nan to 2 are not a start before an end within a day"},
        {"page arabic 0 1 1e300 10 10 20 20\n",
         "w.txt:1: times 1 to 1e300 are not a start before an end within a day"},
        {first + "page arabic 1 1.5 3 10 10 20 20\n", "w.txt:2: word 1 starts before word 0 ends"},
        {"page arabic 0 1 2 10 10 541 20\n",
         "w.txt:1: the box is not inside image `page` (540 x 640)"},
        {"page arabic 0 1 2 20 10 10 20\n",
         "w.txt:1: the box is not inside image `page` (540 x 640)"},
        {"button arabic 0 1 2 -1 10 20 20\n",
         "w.txt:1: the box is not inside image `button` (90 x 90)"},
        {"page arabic 0 1 2 10 10 20 inf\n",
         "w.txt:1: the box is not inside image `page` (540 x 640)"},
    };
    for (const Case& c : cases) {
        // The same `error` string serves all the cases, so the reader has to replace the earlier
        // message, not append to it.
        EXPECT_FALSE(media::parse_words(c.text, "w.txt", images, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // Another part, or another image, counts its own words from 0.
    EXPECT_TRUE(
        media::parse_words(first + "page latin 0 1 2 10 10 20 20\nbutton latin 0 0 1 1 1 2 2\n",
                           "w.txt", images, error))
        << error;
    EXPECT_FALSE(media::load_words("/nonexistent-media", images, error));
    EXPECT_EQ(error, "/nonexistent-media/words.txt: cannot be read");
}

// ---- the light on the page, frame by frame --------------------------------------------------

constexpr double rate = 48000;

// The lights in a draw list: its read-along-coloured rectangles joined where they touch, each
// light's outline, and where in the list the last of them came.
struct Lights {
    std::vector<Box> boxes;
    // Positions in the draw list of the first and last light rectangles, taken before any joining,
    // so they bracket every piece. Both stay -1 when nothing is lit.
    int first_index = -1, last_index = -1;
};

Lights lights_in(const DrawList& list) {
    Lights out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto* rect = std::get_if<DrawRect>(&list[i]);
        // Colour alone tells a light from other rectangles, so anything else drawn in exactly this
        // colour would be counted as a light.
        if (!rect || !(rect->color == prayers::read_along::light)) continue;
        if (out.first_index < 0) out.first_index = static_cast<int>(i);
        out.last_index = static_cast<int>(i);
        out.boxes.push_back({rect->x1, rect->y1, rect->x2, rect->y2});
    }
    // Edges count as touching: 10..20 and 20..30 join when their vertical ranges also meet, so a
    // light drawn as abutting pieces comes out as one box.
    auto touch = [](const Box& a, const Box& b) {
        return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    };
    // The search starts over after each join, because the grown box may reach one it missed
    // before: with 0..10, 30..40 and 10..30 side by side, the first joins the third to make 0..30,
    // which only then touches 30..40. Each join removes a box, so the loop ends.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < out.boxes.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < out.boxes.size() && !joined; ++j)
                if (touch(out.boxes[i], out.boxes[j])) {
                    // `a` stays valid through the erase because i is below j; `b` does not, so the
                    // union is stored first.
                    Box& a = out.boxes[i];
                    const Box& b = out.boxes[j];
                    a = {std::min(a.left, b.left), std::min(a.top, b.top),
                         std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
                    out.boxes.erase(out.boxes.begin() + static_cast<long>(j));
                    joined = true;
                }
    }
    // The expected boxes are sorted by the same key, top then left, so the two lists can be
    // compared index by index.
    auto order = [](const Box& a, const Box& b) {
        return std::tie(a.top, a.left) < std::tie(b.top, b.left);
    };
    std::sort(out.boxes.begin(), out.boxes.end(), order);
    return out;
}

// Exact equality is enough here: joining only picks minima and maxima and adds no rounding of its
// own.
bool same(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Every prayer page, opened from the list and played to its end (prayer 3 replayed in the
// middle of a word, prayer 7 left for the list in the middle of one): in every frame the lights
// are exactly the boxes of the words whose intervals hold the narration's position as the frame
// drew it, one per part, under the page art's letters; every word is lit in some frame; after
// the narration, and on the list, nothing is lit.
TEST(ReadAlong, EachFrameLightsTheWordsWhoseIntervalHoldsTheVoice) {
    constexpr double frame_seconds = double(headless::Runner::samples_per_frame) / rate;
    for (int n = 1; n <= shell::prayer_count; ++n) {
        SCOPED_TRACE("prayer " + std::to_string(n));
        // Odd prayers run on the short phone and even ones on the tall, so both screens are
        // covered.
        AppRun app(n % 2 ? short_phone : tall_phone);
        ASSERT_TRUE(app.runner);
        app.tap("odoa");
        app.tap(prayers::title_kind(n));
        const ImageSet& images = app.runner->images();
        const int art = images.find(prayers::page_art_kind(n));
        const auto words = images.words().of(art);
        ASSERT_FALSE(words.empty());
        std::vector<bool> lit(words.size(), false);
        const std::string sound = prayers::narration(n);
        const double mid_first_word = (words[0].start + words[0].end) / 2;
        bool replayed = false;
        double last_position = 0;
        // The count is only a ceiling that keeps a narration that never ends from hanging the
        // test; the loop normally leaves through a break.
        for (int frame = 0; frame < 60 * 60; ++frame) {
            // `last_position` comes from an earlier frame, so the replay falls on the first frame
            // after the voice passes the middle: for a word from 1 to 2 s, once it is beyond 1.5.
            const bool replay = n == 3 && !replayed && last_position > mid_first_word;
            if (replay) {
                const auto centre = app.scene().press_centre(prayers::replay_kind(n));
                ASSERT_TRUE(centre);
                // The press is fed in as this pass's single frame, so the checks below see the
                // very frame that restarts the voice.
                app.runner->frame(
                    FrameInput{{{PointerEvent::Type::down, centre->x, centre->y}}, false});
                replayed = true;
            } else {
                app.runner->frame();
            }
            std::vector<audio::VoiceInfo> voices = app.audio().voices();
            std::erase_if(voices, [&](const audio::VoiceInfo& v) { return v.sound != sound; });
            // A replay must take the place of the running narration; two voices of one sound would
            // leave no single position to check against.
            ASSERT_LE(voices.size(), 1u);
            std::vector<Box> expected;
            if (!voices.empty()) {
                // The position the frame drew with: its mix came after its drawing.
                const double at = std::max(0.0, voices[0].position - frame_seconds);
                last_position = at;
                // After its first mix the restarted voice stands one frame in, and taking
                // `frame_seconds` off gives 0, within rounding.
                if (replay) {
                    EXPECT_NEAR(at, 0, 1e-9) << "a replay starts the narration again";
                }
                for (std::size_t i = 0; i < words.size(); ++i)
                    if (words[i].said_at(at)) {
                        expected.push_back(words[i].box);
                        lit[i] = true;
                    }
            }
            const Lights lights = lights_in(app.scene().draw_list());
            std::sort(expected.begin(), expected.end(), [](const Box& a, const Box& b) {
                return std::tie(a.top, a.left) < std::tie(b.top, b.left);
            });
            // This also covers the gaps between words, where both counts must be 0. It is an
            // ASSERT because the loop below indexes both lists.
            ASSERT_EQ(lights.boxes.size(), expected.size()) << "frame " << frame;
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(same(lights.boxes[i], expected[i]))
                    << "frame " << frame << " light " << i;
            if (!expected.empty()) {
                // Frames in a gap are skipped, so this holds the two parts to changing words
                // together: neither may be lit without the other.
                EXPECT_EQ(expected.size(), 2u) << "one word of each part at once";
                const DrawList& list = app.scene().draw_list();
                // Later entries are drawn over earlier ones, so the order wanted is backdrop,
                // lights, page art: with the backdrop at 0 and the art at 3, lights at 1 and 2
                // pass.
                const auto page = std::find_if(list.begin(), list.end(), [&](const DrawCmd& cmd) {
                    const auto* image = std::get_if<DrawImage>(&cmd);
                    return image && image->image == art;
                });
                EXPECT_LT(lights.last_index, page - list.begin())
                    << "the light lies under the page art's letters";
                const auto backdrop =
                    std::find_if(list.begin(), list.end(), [&](const DrawCmd& cmd) {
                        const auto* image = std::get_if<DrawImage>(&cmd);
                        return image && image->image == images.find("oputih");
                    });
                EXPECT_GT(lights.first_index, backdrop - list.begin())
                    << "the light lies over the page";
            }
            // Leaving waits for a lit word in the later half, so there is a light for the list to
            // clear. `voices[0]` exists here, since `expected` is filled only while the narration
            // has a voice.
            if (n == 7 && !expected.empty() && voices[0].position > words[words.size() / 2].start) {
                app.tap("object394");
                EXPECT_TRUE(lights_in(app.scene().draw_list()).boxes.empty())
                    << "the list lights nothing";
                break;
            }
            // Having no voice on frame 0 does not end the run; from frame 1 on it means the
            // narration is over. The checks above have already run for that silent frame, so it
            // must show no light.
            if (voices.empty() && frame > 0) break;
        }
        // Prayer 7 was left midway, so its later words never had their turn.
        if (n != 7) {
            for (std::size_t i = 0; i < words.size(); ++i)
                EXPECT_TRUE(lit[i])
                    << words[i].part << " word " << words[i].index << " is never lit";
        }
        app.runner->frames(3);
        EXPECT_TRUE(lights_in(app.scene().draw_list()).boxes.empty())
            << "nothing is lit once it is said";
    }
}

}  // namespace
}  // namespace brisamo::testing
