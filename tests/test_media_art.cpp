// The art of the media set: the press-area checker, every screen's press areas computed from
// media/images.txt on both layout classes, the rendered PNGs against the manifest, and the
// baked font font0 with its parser and text measurer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/font.hpp"
#include "engine/media/images.hpp"
#include "engine/media/press_check.hpp"
#include "outreach/gate.hpp"

namespace brisamo::testing {
namespace {

using media::Box;
using media::Font;
using media::ImageSet;
using media::PressArea;

const ImageSet& manifest() {
    static const ImageSet images = [] {
        std::string error;
        auto set = ImageSet::load(BRISAMO_MEDIA_DIR, error);
        EXPECT_TRUE(set) << error;
        return set ? *set : ImageSet{};
    }();
    return images;
}

// ---- the checker ---------------------------------------------------------------------------

TEST(PressCheck, FindsOverlapsAndAreasOutsideTheRoom) {
    struct Case {
        const char* what;
        std::vector<PressArea> areas;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"apart", {{"a", {0, 0, 10, 10}}, {"b", {20, 0, 30, 10}}}, {}},
        {"sharing an edge is no overlap",
         {{"a", {92, 84, 432, 109}}, {"b", {92, 109, 432, 134}}},
         {}},
        {"overlap by a fraction",
         {{"a", {0, 0, 10, 10}}, {"b", {9.5, 9.5, 20, 20}}},
         {"a (0..10 x 0..10) overlaps b (9.5..20 x 9.5..20)"}},
        {"one inside the other, and every pair is reported",
         {{"big", {0, 0, 100, 100}},
          {"small", {10, 10, 20, 20}},
          {"far", {200, 0, 210, 10}},
          {"corner", {95, 95, 105, 105}}},
         {"big (0..100 x 0..100) overlaps small (10..20 x 10..20)",
          "big (0..100 x 0..100) overlaps corner (95..105 x 95..105)"}},
        {"top edge at -1",
         {{"home", {442, -1, 538, 79}}},
         {"home (442..538 x -1..79) reaches outside the room (0..540 x 0..640)"}},
        {"right and bottom edges exactly on the room's", {{"full", {0, 0, 540, 640}}}, {}},
        {"right edge past the room",
         {{"wide", {500, 600, 541, 640}}},
         {"wide (500..541 x 600..640) reaches outside the room (0..540 x 0..640)"}},
        {"a touch box allowed past the edge still counts for overlaps",
         {{"play", {405, 538, 615, 598}, false}, {"next", {310, 545, 410, 625}}},
         {"play (405..615 x 538..598) overlaps next (310..410 x 545..625)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(media::check_press_areas(c.areas), c.findings) << c.what;
}

// ---- the screens ---------------------------------------------------------------------------

enum class Layout { short_screen, tall_screen };

struct LayoutValues {
    double bottom_row, player, play, loop;
};

LayoutValues values(Layout layout) {
    return layout == Layout::short_screen ? LayoutValues{545, 533, 568, 569}
                                          : LayoutValues{507, 496, 530, 531};
}

struct Screen {
    std::string name;
    std::vector<PressArea> areas;
};

// Adds the press area of `image` drawn with its origin on (x, y).
void place(Screen& screen, const std::string& image, double x, double y,
           const std::string& label = "") {
    int index = manifest().find(image);
    ASSERT_GE(index, 0) << screen.name << ": image " << image << " is not in images.txt";
    std::ostringstream name;
    name << (label.empty() ? image : label) << " at (" << x << ", " << y << ")";
    screen.areas.push_back({name.str(), manifest().area(index, x, y)});
}

// The song player's three touch boxes, from the origins of its play and loop images.
void place_player(Screen& screen, Layout layout) {
    const LayoutValues v = values(layout);
    const double x_bar = 149;  // the player stands at x 369; its bar runs 149..329
    screen.areas.push_back(
        {"player bar band", {x_bar, v.player - 10.25, x_bar + 180, v.player + 10.25}});
    const media::Image& play = manifest().at(manifest().find("spr_play"));
    const media::Image& loop = manifest().at(manifest().find("spr_loop"));
    screen.areas.push_back({"player play box",
                            {435 - play.origin_x, v.play - play.origin_y, 435 + 150 + play.origin_x,
                             v.play + play.origin_y},
                            false});
    screen.areas.push_back(
        {"player loop box",
         {45 - loop.origin_x, v.loop - loop.origin_y, 45 + loop.origin_x, v.loop + loop.origin_y}});
}

std::vector<Screen> screens(Layout layout) {
    const LayoutValues v = values(layout);
    std::vector<Screen> out;

    Screen home{"home screen", {}};
    place(home, "odoa", 15, 18);
    place(home, "osolawat", 15, 256);
    place(home, "exitpromo", 217, v.bottom_row);
    place(home, "o_share", 420, 400);
    out.push_back(home);

    struct Cell {
        int n;
        double x, y;
    };
    static constexpr Cell grid[] = {{1, 43, 32},   {2, 183, 32},   {3, 328, 32},  {4, 328, 173},
                                    {5, 43, 173},  {6, 183, 173},  {7, 43, 313},  {8, 183, 313},
                                    {9, 328, 313}, {10, 328, 454}, {11, 43, 454}, {12, 183, 454}};
    Screen list{"prayer list", {}};
    for (const Cell& c : grid) place(list, "ojd" + std::to_string(c.n), c.x, c.y);
    place(list, "exitawal", 442, -1);
    out.push_back(list);

    for (int n = 1; n <= 12; ++n) {
        Screen page{"prayer page " + std::to_string(n), {}};
        place(page, "object394", 217, v.bottom_row);
        place(page, "oulangd", 20, v.bottom_row, "oulangd" + std::to_string(n));
        out.push_back(page);
    }

    static constexpr double title_y[] = {29,  57,  84,  109, 136, 163, 190, 216, 242, 269,
                                         295, 322, 348, 375, 401, 428, 455, 481, 508};
    Screen songs{"song list", {}};
    place(songs, "object34sol", 442, -1);
    for (int n = 1; n <= 19; ++n) place(songs, "j" + std::to_string(n) + "sol", 92, title_y[n - 1]);
    place(songs, "o_mainsol", 446, 96);
    out.push_back(songs);

    for (int n = 1; n <= 19; ++n) {
        std::string num = std::to_string(n);
        Screen page{"song page " + num, {}};
        place(page, "backsol", 120, v.bottom_row, "back" + num + "sol");
        place(page, "object7sol", 217, v.bottom_row);
        place(page, "nextsol", 310, v.bottom_row, "next" + num + "sol");
        place_player(page, layout);
        out.push_back(page);
    }

    Screen exit{"exit room", {}};
    place(exit, "oedukasi", 40, 250);
    place(exit, "object763", 290, 250);
    place(exit, "object254", 40, 370);
    place(exit, "object355", 290, 370);
    place(exit, "o_share", 40, 505);
    place(exit, "exitgame", 225, 505);
    place(exit, "o_biru", 410, 505);
    out.push_back(exit);

    // While the parental gate shows, presses reach only the gate, whose area is the whole room;
    // inside it, its close button and its six numbers must keep apart.
    Screen gate{"parental gate", {}};
    place(gate, "ujian_tutup", outreach::gate_close_spot.x, outreach::gate_close_spot.y);
    for (std::size_t i = 0; i < outreach::gate_choice_spots.size(); ++i)
        place(gate, "ujian_pilihan", outreach::gate_choice_spots[i].x, outreach::gate_choice_spots[i].y,
              "choice " + std::to_string(i));
    out.push_back(gate);
    return out;
}

TEST(ScreenPressAreas, NoOverlapAndNothingOutsideTheRoom) {
    for (Layout layout : {Layout::short_screen, Layout::tall_screen}) {
        const char* name = layout == Layout::short_screen ? "short" : "tall";
        for (const Screen& screen : screens(layout)) {
            ASSERT_FALSE(screen.areas.empty()) << screen.name;
            for (const std::string& finding : media::check_press_areas(screen.areas))
                ADD_FAILURE() << name << " layout, " << screen.name << ": " << finding;
        }
    }
}

// ---- the images ----------------------------------------------------------------------------

// The images the app's element kinds draw, with the sizes and origins their positions rely on
// (0 = any size; the origins are always checked).
struct Drawn {
    std::string name;
    double width = 0, height = 0, origin_x = 0, origin_y = 0;
    int frames = 1;
};

std::vector<Drawn> drawn_images() {
    std::vector<Drawn> out = {
        {"obcover", 540, 640},
        {"osolawat"},
        {"exitpromo", 0, 80},
        {"exitawal", 96, 80, 0, -1},
        {"exitgame"},
        {"object101"},
        {"o_biru"},
        {"o_hejo"},
        {"o_merah"},
        {"o_ungu"},
        {"o_oreny"},
        {"love"},
        {"tang", 540, 640},
        {"odoa"},
        {"obdoa", 540, 640},
        {"oputih", 540, 640},
        {"object394", 0, 80},
        {"oulangd", 0, 80},
        {"obunga"},
        {"object7sol", 0, 80},
        {"object34sol", 96, 80, 0, -1},
        {"backsol", 0, 80},
        {"nextsol", 0, 80},
        {"odaun"},
        {"ucing"},
        {"bintang"},
        {"o_mainsol"},
        {"spr_button", 24, 24, 12, 12},
        {"spr_play", 60, 60, 30, 30, 2},
        {"spr_loop", 60, 60, 30, 30, 2},
        {"oedukasi"},
        {"object763"},
        {"object254"},
        {"object355"},
        {"o_share"},
        {"ujian", 540, 640},
        {"ujian_tutup", 64, 64},
        {"ujian_kata", 150, 50, 0, 0, 9},
        {"ujian_angka", 130, 90, 0, 0, 19},
        {"ujian_pilihan", 130, 90, 0, 0, 3},
    };
    for (int n = 1; n <= 12; ++n) {
        out.push_back({"ojd" + std::to_string(n)});
        out.push_back({"od" + std::to_string(n), 540, 640});
    }
    for (int n = 1; n <= 19; ++n) {
        out.push_back({"j" + std::to_string(n) + "sol"});
        out.push_back({n == 10 ? "o_10sol1" : "o_" + std::to_string(n) + "sol", 540, 640});
    }
    return out;
}

TEST(ArtImages, EveryDrawnKindHasItsImage) {
    for (const Drawn& d : drawn_images()) {
        int index = manifest().find(d.name);
        if (index < 0) {
            ADD_FAILURE() << d.name << " is not in images.txt";
            continue;
        }
        const media::Image& image = manifest().at(index);
        if (d.width > 0) {
            EXPECT_EQ(image.width, d.width) << d.name;
        }
        if (d.height > 0) {
            EXPECT_EQ(image.height, d.height) << d.name;
        }
        EXPECT_EQ(image.origin_x, d.origin_x) << d.name;
        EXPECT_EQ(image.origin_y, d.origin_y) << d.name;
        EXPECT_EQ(image.frames, d.frames) << d.name;
    }
    EXPECT_LT(manifest().find("o_10sol"), 0) << "song 10's page art is o_10sol1";
}

struct PngHeader {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
};

PngHeader read_png_header(const std::filesystem::path& path) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), b.size())) return {};
    if (!std::equal(std::begin(signature), std::end(signature), b.begin())) return {};
    auto be32 = [&](int i) {
        return std::uint32_t{b[i]} << 24 | std::uint32_t{b[i + 1]} << 16 |
               std::uint32_t{b[i + 2]} << 8 | std::uint32_t{b[i + 3]};
    };
    return {true, be32(16), be32(20)};
}

TEST(ArtImages, EveryImageHasBothScalesAtExactlyItsSize) {
    ASSERT_FALSE(manifest().all().empty());
    for (const media::Image& image : manifest().all()) {
        for (int scale : {2, 3}) {
            auto path = std::filesystem::path(BRISAMO_MEDIA_DIR) / "img" /
                        (std::to_string(scale) + "x") / (image.name + ".png");
            PngHeader png = read_png_header(path);
            if (!png.ok) {
                ADD_FAILURE() << path << ": missing or not a PNG";
                continue;
            }
            EXPECT_EQ(png.width, image.width * scale * image.frames) << path;
            EXPECT_EQ(png.height, image.height * scale) << path;
        }
    }
}

// ---- the font ------------------------------------------------------------------------------

TEST(Font0, LoadsAtBothScalesWithTheSizesThePlayerNeeds) {
    std::optional<double> label_width;
    for (int scale : {2, 3}) {
        std::string error;
        auto font = Font::load(BRISAMO_MEDIA_DIR, scale, error);
        ASSERT_TRUE(font) << error;
        PngHeader atlas = read_png_header(font->atlas_path());
        ASSERT_TRUE(atlas.ok) << font->atlas_path();
        EXPECT_EQ(atlas.width, static_cast<std::uint32_t>(font->atlas_width()));
        EXPECT_EQ(atlas.height, static_cast<std::uint32_t>(font->atlas_height()));

        // The time labels start 50 units left of the bar and 10 right of it: "00:00" must fit
        // in the 46 units before the bar, at a size a child's parent reads easily.
        double w = font->width("00:00");
        EXPECT_LE(w, 46) << "scale " << scale;
        EXPECT_GE(w, 36) << "scale " << scale;
        EXPECT_GE(font->line_height(), 15) << "scale " << scale;
        EXPECT_LE(font->line_height(), 19) << "scale " << scale;
        EXPECT_NEAR(font->ascent() + font->descent(), font->line_height(), 0.5);
        // Both atlases measure alike, so layout does not depend on the display's density.
        if (label_width) {
            EXPECT_NEAR(w, *label_width, 1.0);
        }
        label_width = w;

        const media::Glyph* zero = font->glyph(U'0');
        ASSERT_NE(zero, nullptr);
        EXPECT_GT(zero->w, 0);
        EXPECT_LT(zero->offset_y, 0) << "a digit stands above the baseline";
        EXPECT_GT(-zero->offset_y, font->ascent() * 0.5);
        EXPECT_LE(-zero->offset_y, font->ascent() + 1.0 / scale);
    }
}

// A two-glyph font at scale 2, enough to see every rule of the parser and the measurer.
std::string tiny_font(const std::string& extra = "") {
    std::string text = "# test\nfont 2 28 26 7 33 64 32\n";
    for (int c = 32; c <= 126; ++c)
        text += "glyph " + std::to_string(c) + " 0 0 4 4 0 -4 " + (c == 'W' ? "30" : "10") + "\n";
    return text + extra;
}

TEST(Font0, MeasuresTextByItsAdvances) {
    std::string error;
    auto font = Font::parse(tiny_font("glyph 8230 4 0 4 4 0 -4 20\n"), 2, "tiny", error);
    ASSERT_TRUE(font) << error;
    struct Case {
        std::string text;
        double width;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 5},
        {"WaW", 35},
        {"\xE2\x80\xA6", 10},  // U+2026, three bytes, one glyph of advance 20 px
        {"\xC3\xA9", 5},       // U+00E9 is not in the font: measured as '?'
        {"\xFF"
         "a",
         10},              // a stray byte is one '?'
        {"\xE2\x80", 10},  // a truncated sequence: each byte a '?'
        {"\xC0\xAF", 5},   // an overlong '/' is no '/', but one '?'
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(font->width(c.text), c.width) << c.text;
    EXPECT_DOUBLE_EQ(font->line_height(), 16.5);
    EXPECT_DOUBLE_EQ(font->ascent(), 13);
    const media::Glyph* ellipsis = font->glyph(U'\u2026');
    ASSERT_NE(ellipsis, nullptr);
    EXPECT_EQ(ellipsis->x, 4);
    EXPECT_DOUBLE_EQ(ellipsis->offset_y, -2);
    EXPECT_EQ(font->glyph(U'\u00E9'), nullptr);
}

TEST(Font0, DamagedMetricsGiveOneLineNamingTheProblem) {
    struct Case {
        std::string text;
        int scale;
        std::string error;
    };
    const Case cases[] = {
        {"", 2, "f.txt: no `font` line"},
        {"glyph 65 0 0 1 1 0 0 1\n", 2, "f.txt:1: a `glyph` line before the `font` line"},
        {"font 3 42 39 10 49 64 32\n", 2, "f.txt:1: the metrics are for scale 3, not 2"},
        {"font 2 28 26 7\n", 2,
         "f.txt:1: expected `font scale em ascent descent line_height atlas_width atlas_height`"},
        {"font 2 28 26 7 33 0 32\n", 2,
         "f.txt:1: expected `font scale em ascent descent line_height atlas_width atlas_height`"},
        {tiny_font("glyph 200 60 0 8 4 0 0 1\n"), 2,
         "f.txt:98: glyph 200 lies outside the 64x32 atlas"},
        {tiny_font("glyph 201 0 0 4 4 0 0 -1\n"), 2,
         "f.txt:98: expected `glyph codepoint x y w h offset_x offset_y advance`"},
        {tiny_font("glyph 202 0 0 4 4 0 0 1x\n"), 2,
         "f.txt:98: expected `glyph codepoint x y w h offset_x offset_y advance`"},
        {tiny_font("glyph 65 0 0 4 4 0 0 1\n"), 2, "f.txt: glyph 65 is listed twice"},
        {tiny_font("kern 65 66 -1\n"), 2, "f.txt:98: unknown record `kern`"},
        {tiny_font("font 2 28 26 7 33 64 32\n"), 2, "f.txt:98: a second `font` line"},
        {"font 2 28 26 7 33 64 32\nglyph 32 0 0 0 0 0 0 10\n", 2, "f.txt: no glyph for ASCII 33"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Font::parse(c.text, c.scale, "f.txt", error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_FALSE(Font::load("/nonexistent-media", 2, error));
    EXPECT_EQ(error, "/nonexistent-media/font/font0@2x.txt: cannot be read");
}

}  // namespace
}  // namespace brisamo::testing
