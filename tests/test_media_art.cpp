// The art of the media set: the press-area checker, every screen's press areas computed from
// media/images.txt on both layout classes, the rendered PNGs against the manifest, and the
// baked font font0 with its parser and text measurer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/font.hpp"
#include "engine/media/images.hpp"
#include "engine/media/margins.hpp"
#include "engine/media/press_check.hpp"
#include "outreach/gate.hpp"

namespace brisamo::testing {
namespace {

using media::Box;
using media::Font;
using media::ImageSet;
using media::PressArea;

// Loads images.txt once, on the first call, and hands the same set to each test after it. If
// loading fails, the failure is recorded in whichever test called first and an empty set is
// returned, so later lookups by name find nothing instead of crashing the run.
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
    // `findings` holds the complete expected output, so a case with an empty list states that the
    // areas are accepted.
    struct Case {
        const char* what;
        std::vector<PressArea> areas;
        std::vector<std::string> findings;
    };
    // Boxes are left, top, right, bottom. Overlap is strict: 84..109 and 109..134 share y 109 and
    // pass, while 0..10 and 9.5..20 share half a unit and fail. Among the four areas, big is
    // reported against small and then corner, in the order of the input; small ends at 20 and
    // corner starts at 95, so that pair is silent. The `false` on play turns off the room check,
    // which is why its right edge at 615 gives no finding of its own.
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
    // Comparing whole vectors fixes the number, the wording and the order of the findings, not
    // just that something was found.
    for (const Case& c : cases) EXPECT_EQ(media::check_press_areas(c.areas), c.findings) << c.what;
}

// ---- the screens ---------------------------------------------------------------------------

enum class Layout { short_screen, tall_screen };

// The y positions that depend on the layout, in room units: the origins of the bottom row of
// buttons, the middle of the player's bar, and the origins of the play and loop images.
struct LayoutValues {
    double bottom_row, player, play, loop;
};

// The tall layout puts all four 37 or 38 units higher than the short one, for example the bottom
// row at 507 instead of 545. Anything but short_screen gets the tall values, so a third layout
// would need its own branch here.
LayoutValues values(Layout layout) {
    return layout == Layout::short_screen ? LayoutValues{545, 533, 568, 569}
                                          : LayoutValues{507, 496, 530, 531};
}

// One screen's name, for the failure message, and the areas that can be pressed while it shows.
// Areas are checked against each other only within a screen.
struct Screen {
    std::string name;
    std::vector<PressArea> areas;
};

// Adds the press area of `image` drawn with its origin on (x, y).
void place(Screen& screen, const std::string& image, double x, double y,
           const std::string& label = "") {
    // The lookup gives a negative index for an unknown name. ASSERT_GE then records a failure and
    // returns from place alone, so the screen is still built, without that one area. ASSERT needs
    // a function returning void, so place cannot simply hand back the area.
    int index = manifest().find(image);
    ASSERT_GE(index, 0) << screen.name << ": image " << image << " is not in images.txt";
    std::ostringstream name;
    name << (label.empty() ? image : label) << " at (" << x << ", " << y << ")";
    // The position goes into the name, so two uses of one image on a screen can be told apart in a
    // finding.
    screen.areas.push_back({name.str(), manifest().area(index, x, y)});
}

// The song player's three touch boxes, from the origins of its play and loop images.
void place_player(Screen& screen, Layout layout) {
    // Play and loop are image origins and the origins are taken from the manifest, so a change of
    // origin there moves these boxes too.
    const LayoutValues v = values(layout);
    const double x_bar = 149;  // the player stands at x 369; its bar runs 149..329
    // The band reaches 10.25 units above and below the bar's middle. On the short layout it ends
    // at 533 + 10.25 = 543.25, just above the bottom row at 545; on the tall one at 506.25, just
    // above 507. Moving either value by more than that gap makes them overlap.
    screen.areas.push_back(
        {"player bar band", {x_bar, v.player - 10.25, x_bar + 180, v.player + 10.25}});
    const media::Image& play = manifest().at(manifest().find("spr_play"));
    const media::Image& loop = manifest().at(manifest().find("spr_loop"));
    // The box starts at the image's left edge and goes 150 units beyond its right one. With an
    // origin of 30 it runs 405..615, past the room's 540, so the last value, false, exempts it
    // from the room check. It still counts for overlaps: its rows cross those of nextsol, whose
    // area starts at 310 and so must end by 405.
    screen.areas.push_back({"player play box",
                            {435 - play.origin_x, v.play - play.origin_y, 435 + 150 + play.origin_x,
                             v.play + play.origin_y},
                            false});
    // The loop box has the origin's distance on both sides: with an origin of 30 it runs 15..75
    // across, clear of backsol at 120.
    screen.areas.push_back(
        {"player loop box",
         {45 - loop.origin_x, v.loop - loop.origin_y, 45 + loop.origin_x, v.loop + loop.origin_y}});
}

// Builds the screens with their press areas for one layout. The positions are written out here by
// hand, except for the gate's, so a button moved in the app has to be moved here as well for the
// check to mean anything. Only the song and prayer pages and the home screen use the layout's
// values.
std::vector<Screen> screens(Layout layout) {
    const LayoutValues v = values(layout);
    std::vector<Screen> out;

    Screen home{"home screen", {}};
    place(home, "odoa", 15, 18);
    place(home, "osolawat", 15, 256);
    place(home, "exitpromo", 217, v.bottom_row);
    place(home, "o_share", 420, 400);
    out.push_back(home);

    // The prayer number is stored with its place because the numbers do not run in reading order:
    // the second row reads 5, 6, 4 and the fourth 11, 12, 10.
    struct Cell {
        int n;
        double x, y;
    };
    static constexpr Cell grid[] = {{1, 43, 32},   {2, 183, 32},   {3, 328, 32},  {4, 328, 173},
                                    {5, 43, 173},  {6, 183, 173},  {7, 43, 313},  {8, 183, 313},
                                    {9, 328, 313}, {10, 328, 454}, {11, 43, 454}, {12, 183, 454}};
    Screen list{"prayer list", {}};
    for (const Cell& c : grid) place(list, "ojd" + std::to_string(c.n), c.x, c.y);
    // The image's origin is (0, -1), so drawing it at y -1 puts its top at -1 - (-1) = 0, exactly
    // on the room's edge. With an origin of 0 it would stick out by one unit and be reported.
    // object34sol in the song list works the same way.
    place(list, "exitawal", 442, -1);
    out.push_back(list);

    for (int n = 1; n <= 12; ++n) {
        Screen page{"prayer page " + std::to_string(n), {}};
        place(page, "object394", 217, v.bottom_row);
        // The twelve pages share one oulangd image; the label adds the page's number to the name
        // in a finding.
        place(page, "oulangd", 20, v.bottom_row, "oulangd" + std::to_string(n));
        out.push_back(page);
    }

    // The top of each of the 19 titles. The steps vary from 25 to 28 units, and the tightest is
    // from the third title at 84 to the fourth at 109. A title's area may touch the next one but
    // not cross it, so j3sol has at most 25 units of height.
    static constexpr double title_y[] = {29,  57,  84,  109, 136, 163, 190, 216, 242, 269,
                                         295, 322, 348, 375, 401, 428, 455, 481, 508};
    Screen songs{"song list", {}};
    place(songs, "object34sol", 442, -1);
    // Titles count from 1 and the array from 0. The count of 19 must stay in step with title_y, or
    // the index runs past its end.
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

    // These positions are the same on both layouts, so the room is checked twice with equal
    // values.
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
    // inside it, its close button and its twelve keys must keep apart.
    Screen gate{"parental gate", {}};
    // The spots come from the gate's own header, so moving a key or the close button there is
    // checked here without any edit to this test.
    place(gate, "ujian_tutup", outreach::gate_close_spot.x, outreach::gate_close_spot.y);
    // All keys draw the same image, so the index in the label is what tells two colliding keys
    // apart.
    for (std::size_t i = 0; i < outreach::gate_key_spots.size(); ++i)
        place(gate, "ujian_pilihan", outreach::gate_key_spots[i].x, outreach::gate_key_spots[i].y,
              "key " + std::to_string(i));
    out.push_back(gate);
    return out;
}

// Runs the checker over each screen of both layouts and turns each finding into a failure of its
// own, so one run shows all collisions and not just the first.
TEST(ScreenPressAreas, NoOverlapAndNothingOutsideTheRoom) {
    for (Layout layout : {Layout::short_screen, Layout::tall_screen}) {
        const char* name = layout == Layout::short_screen ? "short" : "tall";
        for (const Screen& screen : screens(layout)) {
            // A screen without areas would pass the checker with nothing checked, which is what
            // happens when the manifest did not load; this stops the test there.
            ASSERT_FALSE(screen.areas.empty()) << screen.name;
            for (const std::string& finding : media::check_press_areas(screen.areas))
                ADD_FAILURE() << name << " layout, " << screen.name << ": " << finding;
        }
    }
}

// ---- decorations clear of the art -------------------------------------------------------------

TEST(DecorationCheck, FindsWhatStandsOnTheArtOrOnAnotherStandingThing) {
    using media::Drawing;
    // A drawing is a name, the boxes it draws and whether it belongs to the page's art. Where the
    // flag is left out it counts as a standing thing.
    struct Case {
        const char* what;
        std::vector<Drawing> drawings;
        std::vector<std::string> findings;
    };
    // The reported place is the intersection of the two boxes that meet: 50..60 and 55..70 across,
    // 50..60 and 58..70 down, give 55..60 x 58..60. Art may lie on art, but a standing thing may
    // lie neither on art nor on another standing thing. A drawing with no boxes can meet nothing.
    const Case cases[] = {
        {"apart", {{"page", {{0, 0, 100, 50}}, true}, {"leaf", {{0, 60, 10, 70}}}}, {}},
        {"sharing an edge", {{"page", {{0, 0, 100, 50}}, true}, {"leaf", {{0, 50, 10, 70}}}}, {}},
        {"on the art, where the second box meets",
         {{"page", {{0, 0, 10, 10}, {50, 50, 60, 60}}, true},
          {"star", {{20, 20, 30, 30}, {55, 58, 70, 70}}}},
         {"star draws on page at 55..60 x 58..60"}},
        {"the art's own pieces overlap freely",
         {{"sky", {{0, 0, 100, 100}}, true}, {"page", {{0, 0, 100, 100}}, true}},
         {}},
        {"two standing things, either order against the art",
         {{"cat", {{0, 0, 20, 20}}},
          {"page", {{100, 100, 110, 110}}, true},
          {"loop", {{19, 19, 40, 40}}}},
         {"cat draws on loop at 19..20 x 19..20"}},
        {"nothing drawn meets nothing", {{"page", {}, true}, {"empty", {}}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(media::check_decorations(c.drawings), c.findings) << c.what;
}

// media/src/art/drawn.txt: where each image's features draw, in its own units from its top-left.
const std::map<std::string, std::vector<Box>>& drawn_boxes() {
    // An image can have several lines, one for each feature, and they are gathered under its name.
    // The file is read once and shared; a bad line fails the test that first asked but the lines
    // after it are still read.
    static const std::map<std::string, std::vector<Box>> boxes = [] {
        std::map<std::string, std::vector<Box>> out;
        const auto path = std::filesystem::path(BRISAMO_MEDIA_DIR) / "src" / "art" / "drawn.txt";
        std::ifstream in(path);
        EXPECT_TRUE(in) << path << ": cannot be read";
        std::string line;
        // Counts blank and comment lines too, so the number in a failure is the one an editor
        // shows.
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string name;
            Box b;
            std::string extra;
            // The sixth read is tried only when the first five succeeded, and there success is the
            // error: it means something follows the bottom edge.
            if (!(fields >> name >> b.left >> b.top >> b.right >> b.bottom) || (fields >> extra))
                ADD_FAILURE() << path << ":" << number << ": expected `name left top right bottom`";
            else
                out[name].push_back(b);
        }
        return out;
    }();
    return boxes;
}

// What `image` draws with its origin on (x, y), in room units.
media::Drawing drawing(const std::string& image, double x, double y, bool page_art = false,
                       const std::string& label = "") {
    std::ostringstream name;
    name << (label.empty() ? image : label) << " at (" << x << ", " << y << ")";
    media::Drawing d{name.str(), {}, page_art};
    int index = manifest().find(image);
    // A function that returns a value cannot use ASSERT, so each lookup is an EXPECT followed by a
    // plain return. The drawing then comes back without boxes; it meets nothing, but the failure
    // is already recorded.
    EXPECT_GE(index, 0) << image << " is not in images.txt";
    if (index < 0) return d;
    const media::Image& meta = manifest().at(index);
    auto it = drawn_boxes().find(image);
    EXPECT_NE(it, drawn_boxes().end()) << image << " is not in drawn.txt";
    if (it == drawn_boxes().end()) return d;
    // Boxes are measured from the image's top-left corner, while x and y give its origin. For
    // spr_play at x 435 with origin 30, a box starting at 0 lands at 435 - 30 = 405.
    for (const Box& b : it->second)
        d.boxes.push_back({x - meta.origin_x + b.left, y - meta.origin_y + b.top,
                           x - meta.origin_x + b.right, y - meta.origin_y + b.bottom});
    return d;
}

// Uses the boxes that are really drawn, not the press areas, so two images may overlap in their
// empty parts as long as their features stay apart.
TEST(ScreenDecorations, PagesLeaveRoomForWhatStandsOnThemOnBothLayouts) {
    struct Decorations {
        double cat, star;
    };
    for (Layout layout : {Layout::short_screen, Layout::tall_screen}) {
        const char* name = layout == Layout::short_screen ? "short" : "tall";
        const LayoutValues v = values(layout);
        // The y of ucing and of bintang, which move up with the player on the tall layout, by 37
        // and 36 units.
        const Decorations d =
            layout == Layout::short_screen ? Decorations{438, 496} : Decorations{401, 460};
        // This local list hides the function screens() for the rest of the block.
        std::vector<std::pair<std::string, std::vector<media::Drawing>>> screens;
        screens.push_back(
            {"home screen",
             {drawing("obcover", 0, 0, true), drawing("odoa", 15, 18), drawing("osolawat", 15, 256),
              drawing("exitpromo", 217, v.bottom_row), drawing("o_share", 420, 400)}});
        // oputih and the prayer's own page are both marked as art, so they may cover each other;
        // the three things standing on them may not touch either.
        for (int n = 1; n <= 12; ++n) {
            std::string page = "od" + std::to_string(n);
            screens.push_back({"prayer page " + std::to_string(n),
                               {drawing("oputih", 0, 0, true), drawing(page, 0, 0, true),
                                drawing("obunga", 40, 350), drawing("oulangd", 20, v.bottom_row),
                                drawing("object394", 217, v.bottom_row)}});
        }
        for (int n = 1; n <= 19; ++n) {
            // Song 10's page has an irregular name, o_10sol1, which drawn_images and the list of
            // backdrops repeat.
            std::string page = n == 10 ? "o_10sol1" : "o_" + std::to_string(n) + "sol";
            screens.push_back(
                {"song page " + std::to_string(n),
                 {drawing(page, 0, 0, true), drawing("odaun", 40, 300),
                  drawing("ucing", -60, d.cat), drawing("bintang", 407, d.star),
                  drawing("backsol", 120, v.bottom_row), drawing("object7sol", 217, v.bottom_row),
                  drawing("nextsol", 310, v.bottom_row), drawing("spr_play", 435, v.play),
                  drawing("spr_loop", 45, v.loop)}});
        }
        for (const auto& [screen, drawings] : screens)
            for (const std::string& finding : media::check_decorations(drawings))
                ADD_FAILURE() << name << " layout, " << screen << ": " << finding;
    }
}

// ---- the images ----------------------------------------------------------------------------

// The images the app's element kinds draw, with the sizes and origins their positions rely on
// (0 = any size; the origins are always checked).
struct Drawn {
    // An entry with a name alone accepts any size, but still demands origin (0, 0) and a single
    // frame.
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
        {"ujian_angka", 80, 64, 0, 0, 12},
        {"ujian_pilihan", 80, 64, 0, 0, 3},
    };
    // The ojd images may have any size; the od pages must fill the room's 540 x 640, as must the
    // song pages below.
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
            // The index is negative here and must not reach at(), so the loop goes on to the next
            // name and reports all missing images in one run.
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
    // Keeps the regular name out of the manifest, where it would be a second image that no page
    // draws.
    EXPECT_LT(manifest().find("o_10sol"), 0) << "song 10's page art is o_10sol1";
}

// `ok` stays false when the file is missing, shorter than 24 bytes or does not begin with the PNG
// signature; the sizes are then 0.
struct PngHeader {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
};

// Reads just the first 24 bytes, without decoding the picture. In a PNG the signature takes 8
// bytes and the length and type of the first chunk 8 more, so the width starts at byte 16 and the
// height at 20.
PngHeader read_png_header(const std::filesystem::path& path) {
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), b.size())) return {};
    if (!std::equal(std::begin(signature), std::end(signature), b.begin())) return {};
    // PNG stores numbers with the high byte first: 0, 0, 2, 28 is 2 * 256 + 28 = 540. Each byte is
    // widened to 32 unsigned bits before the shift, since a high byte moved 24 places would not
    // fit a signed int.
    auto be32 = [&](int i) {
        return std::uint32_t{b[i]} << 24 | std::uint32_t{b[i + 1]} << 16 |
               std::uint32_t{b[i + 2]} << 8 | std::uint32_t{b[i + 3]};
    };
    return {true, be32(16), be32(20)};
}

TEST(ArtImages, EveryImageHasEveryScaleAtExactlyItsSize) {
    // With an empty manifest the loops below would run zero times and pass.
    ASSERT_FALSE(manifest().all().empty());
    for (const media::Image& image : manifest().all()) {
        for (int scale : media::art_scales) {
            auto path = std::filesystem::path(BRISAMO_MEDIA_DIR) / "img" /
                        (std::to_string(scale) + "x") / (image.name + ".png");
            PngHeader png = read_png_header(path);
            if (!png.ok) {
                ADD_FAILURE() << path << ": missing or not a PNG";
                continue;
            }
            // Frames lie side by side in one strip, so they multiply the width but not the height:
            // at scale 2 a 60 x 60 image of 2 frames is 240 x 120 pixels.
            EXPECT_EQ(png.width, image.width * scale * image.frames) << path;
            EXPECT_EQ(png.height, image.height * scale) << path;
        }
    }
}

// ---- continuations in the margins -----------------------------------------------------------

TEST(Margins, ManifestNamesWholeRoomBackdropsOnce) {
    // Of the three images just the first is as large as the room, so it alone may be given
    // margins; button is there to be refused.
    ImageSet images;
    images.add({"page", 540, 640, 0, 0, 1});
    images.add({"button", 90, 90, 0, 0, 1});
    images.add({"home", 96, 80, 0, -1, 1});
    std::string error;
    auto margins = media::parse_margins("# c\npage 320 100  # comment\n\n", "m.txt", images, error);
    ASSERT_TRUE(margins) << error;
    // The result has one entry for each image of the set, in the set's order, and not one for each
    // line. Images the text does not name get an entry whose any() is false.
    ASSERT_EQ(margins->size(), 3u);
    EXPECT_EQ((*margins)[0].above, 320);
    EXPECT_EQ((*margins)[0].below, 100);
    EXPECT_FALSE((*margins)[1].any());
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"page 320\n", "m.txt:1: expected `name above below`"},
        {"page 320 x\n", "m.txt:1: expected `name above below`"},
        {"page -1 10\n", "m.txt:1: expected `name above below`"},
        {"\nsky 10 10\n", "m.txt:2: image `sky` is not in images.txt"},
        {"button 10 10\n", "m.txt:1: image `button` is no whole-room backdrop"},
        {"page 10 10\npage 10 10\n", "m.txt:2: image `page` is listed twice"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(media::parse_margins(c.text, "m.txt", images, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(media::load_margins("/nonexistent-media", images, error));
    EXPECT_EQ(error, "/nonexistent-media/margins.txt: cannot be read");
}

TEST(Margins, EveryBackdropGoesOnAboveAndBelowAtEveryScale) {
    std::string error;
    auto margins = media::load_margins(BRISAMO_MEDIA_DIR, manifest(), error);
    ASSERT_TRUE(margins) << error;
    // The od pages fill the room as well but are drawn over oputih, so they are not asked for
    // here. Song 10 is listed by its own name and skipped in the loop.
    std::vector<std::string> backdrops = {"obcover", "tang", "obdoa", "oputih", "o_10sol1"};
    for (int n = 1; n <= 19; ++n)
        if (n != 10) backdrops.push_back("o_" + std::to_string(n) + "sol");
    for (const std::string& name : backdrops) {
        int index = manifest().find(name);
        ASSERT_GE(index, 0) << name;
        // The margins are indexed like the manifest. The 280 comes from the room's width: at 20:9,
        // 540 units across make 1200 down, which leaves 1200 - 640 = 560, half of it on each side.
        const media::Continuation& c = (*margins)[static_cast<std::size_t>(index)];
        // a 20:9 phone shows 280 units above and below the room
        EXPECT_GE(c.above, 280) << name;
        EXPECT_GE(c.below, 280) << name;
        for (int scale : media::art_scales)
            for (auto [side, height] : {std::pair{"above", c.above}, std::pair{"below", c.below}}) {
                // Each side is a picture of its own, as wide as the room and as tall as the
                // manifest says: 280 units at scale 2 must be 1080 x 560 pixels.
                PngHeader png =
                    read_png_header(media::margin_path(BRISAMO_MEDIA_DIR, scale, name, side));
                EXPECT_TRUE(png.ok) << name << " " << side << " " << scale;
                EXPECT_EQ(png.width, 540u * scale);
                EXPECT_EQ(png.height, static_cast<std::uint32_t>(height * scale));
            }
    }
}

TEST(Font0, LargerAtlasesMeasureAsTheRoomsDo) {
    std::string error;
    // Scale 2 is the reference that the two larger atlases are compared with. Widths come back in
    // room units, so they can be compared directly across scales.
    auto room = Font::load(BRISAMO_MEDIA_DIR, 2, error);
    ASSERT_TRUE(room) << error;
    for (int scale : {4, 6}) {
        auto font = Font::load(BRISAMO_MEDIA_DIR, scale, error);
        ASSERT_TRUE(font) << error;
        PngHeader atlas = read_png_header(font->atlas_path());
        ASSERT_TRUE(atlas.ok) << font->atlas_path();
        EXPECT_EQ(atlas.width, static_cast<std::uint32_t>(font->atlas_width()));
        // hinted advances differ by a pixel here and there: within 3 % over a line
        for (const char* text : {"Iklan", "00:00", "Aplikasi kembali lagi"})
            EXPECT_NEAR(font->width(text), room->width(text), 0.5 + 0.03 * room->width(text))
                << scale << " " << text;
        EXPECT_NEAR(font->line_height(), room->line_height(), 0.5) << scale;
    }
}

// ---- the font ------------------------------------------------------------------------------

TEST(Font0, LoadsAtBothScalesWithTheSizesThePlayerNeeds) {
    // Empty in the first round, so the comparison further down runs in the second, against the
    // width measured at the other scale.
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

        // Offsets are measured from the baseline with y growing downward, so a digit's top is
        // negative. Its height must be more than half the ascent and may exceed the ascent by one
        // atlas pixel, which is 1 / scale room units.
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
    // Advances are in pixels and widths in room units, so at scale 2 an advance of 10 counts 5:
    // WaW is 15 + 5 + 15 = 35. The literal with the stray byte is split because the letter a would
    // otherwise be read as a further hex digit of the escape.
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
    // 33 / 2 and 26 / 2: the heights of the font line are divided by the scale like the advances.
    EXPECT_DOUBLE_EQ(font->line_height(), 16.5);
    EXPECT_DOUBLE_EQ(font->ascent(), 13);
    const media::Glyph* ellipsis = font->glyph(U'\u2026');
    ASSERT_NE(ellipsis, nullptr);
    // x stays in atlas pixels, as it says where to cut the glyph out, while the offset is turned
    // into room units: -4 / 2 = -2.
    EXPECT_EQ(ellipsis->x, 4);
    EXPECT_DOUBLE_EQ(ellipsis->offset_y, -2);
    // glyph() reports a missing character as null; the fallback to '?' belongs to measuring.
    EXPECT_EQ(font->glyph(U'\u00E9'), nullptr);
}

TEST(Font0, DamagedMetricsGiveOneLineNamingTheProblem) {
    struct Case {
        std::string text;
        int scale;
        std::string error;
    };
    // A problem found on one line is named with its number, while one that concerns the file as a
    // whole, such as a missing or doubled glyph, is named without. Glyph 200 fails the bounds
    // since 60 + 8 = 68 is beyond 64. A value that is present but out of range, such as inf, is
    // quoted in the message together with its limits.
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
        // Numbers that would overflow the bounds check, or vanish all text, or make an atlas
        // that takes gigabytes.
        {tiny_font("glyph 203 2147483647 0 4 4 0 0 1\n"), 2,
         "f.txt:98: glyph 203 lies outside the 64x32 atlas"},
        {tiny_font("glyph 204 1 0 2147483647 4 0 0 1\n"), 2,
         "f.txt:98: glyph 204 lies outside the 64x32 atlas"},
        {tiny_font("glyph 205 0 0 4 4 0 0 inf\n"), 2,
         "f.txt:98: glyph 205: advance 'inf' is not a number from 0 to 1024"},
        {tiny_font("glyph 206 0 0 4 4 nan 0 1\n"), 2,
         "f.txt:98: glyph 206: offset_x 'nan' is not a number from -1024 to 1024"},
        {"font 2 28 26 7 inf 64 32\n", 2,
         "f.txt:1: line_height 'inf' is not a number from 0 to 1024"},
        {"font 2 nan 26 7 33 64 32\n", 2, "f.txt:1: em 'nan' is not a number from 0 to 1024"},
        {"font 2 28 26 7 33 100000 32\n", 2,
         "f.txt:1: atlas_width '100000' is not a number from 1 to 4096"},
        {"\xFF\xFE" + tiny_font(), 2,
         "f.txt: begins with a UTF-16 or UTF-32 byte-order mark; the media's text is UTF-8"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Font::parse(c.text, c.scale, "f.txt", error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_FALSE(Font::load("/nonexistent-media", 2, error));
    EXPECT_EQ(error, "/nonexistent-media/font/font0@2x.txt: cannot be read");
    // The UTF-8 mark is skipped, unlike the UTF-16 one above, so a file saved with it still loads.
    EXPECT_TRUE(Font::parse("\xEF\xBB\xBF" + tiny_font(), 2, "f.txt", error))
        << "a UTF-8 mark: " << error;
}

TEST(ArtImages, DamagedManifestLinesGiveOneLineNamingTheProblem) {
    const std::string good = "# images\nodoa 96 80 0 -1 1\n";
    struct Case {
        std::string line;
        std::string error;  // "" where the line is accepted
    };
    // 2.0 is a whole number and passes; 1.5 does not. The strip has a limit of its own beside that
    // on frames: 30 * 100 = 3000 units fit into 4096, but 50 * 100 = 5000 do not, although 50
    // frames are allowed. Names are held to a few characters because they become part of a file's
    // path.
    const Case cases[] = {
        {"strip 30 40 0 0 2", ""},
        {"strip 30 40 0 0 2.0", ""},
        {"bintang2 44 x 0 0 1", "m.txt:3: expected `name width height origin_x origin_y frames`"},
        {"bintang2 44 44 0 0", "m.txt:3: expected `name width height origin_x origin_y frames`"},
        {"b 44 44 nan 0 1", "m.txt:3: origin_x 'nan' is not a number from -2048 to 2048"},
        {"b 44 44 0 1e300 1", "m.txt:3: origin_y '1e300' is not a number from -2048 to 2048"},
        {"b inf 44 0 0 1", "m.txt:3: width 'inf' is not a number above 0 and at most 2048"},
        {"b 44 0 0 0 1", "m.txt:3: height '0' is not a number above 0 and at most 2048"},
        {"b 44 44 0 0 65", "m.txt:3: frames '65' is not a whole number from 1 to 64"},
        {"b 44 44 0 0 1.5", "m.txt:3: frames '1.5' is not a whole number"},
        {"b 100 44 0 0 30", ""},
        {"b 100 44 0 0 50", "m.txt:3: the strip of 50 frames is wider than 4096 room units"},
        {"../../x 44 44 0 0 1",
         "m.txt:3: image name `../../x` is not letters, digits, '_' and '-' only"},
        {"odoa 44 44 0 0 1", "m.txt:3: image `odoa` is listed twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool ok = ImageSet::parse(good + c.line + "\n", "m.txt", error).has_value();
        EXPECT_EQ(ok, c.error.empty()) << c.line;
        // Checked for accepted lines as well, where the error must have stayed empty.
        EXPECT_EQ(error, c.error) << c.line;
    }
    std::string error;
    auto marked = ImageSet::parse("\xEF\xBB\xBF" + good, "m.txt", error);
    ASSERT_TRUE(marked) << error;
    // If the mark were kept, the name would begin with three more bytes and odoa would not be
    // found.
    EXPECT_EQ(marked->find("odoa"), 0) << "the mark is not part of the first name";
}

}  // namespace
}  // namespace brisamo::testing
