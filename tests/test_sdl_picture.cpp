// The desktop program's picture, as a user sees it: the real program under SDL's off-screen
// video driver opens song 3's page by two taps, plays it for four seconds with no audio device
// and writes its last frame as a PNG. The headless app runs the same taps on the same frames,
// so its draw list says where every part of the player must be; the probes look at the
// picture's pixels there, at two display sizes:
//
//   - the knob, the play and the loop buttons: their art, at the place the draw list gives, not
//     a pixel or two beside it (the best match of the art's solid pixels, searched a few pixels
//     around, must be where it belongs);
//   - the bar: its grey along its row, and neither above nor below it, nor past its end;
//   - both time labels: the ink in their colour centred where the font's glyphs go;
//   - the margins above and below the room: the page art's top and bottom edge colours.
//
// Without an audio device the app's audio clock runs with its frames, so the knob and the
// elapsed label move on as if the song were heard; they stand where the headless app has them.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "backends/sdl/art_decode.hpp"
#include "backends/sdl/renderer.hpp"
#include "backends/sdl/text.hpp"
#include "backends/sdl/view.hpp"
#include "desktop_fixture.hpp"
#include "engine/media/font.hpp"
#include "engine/media/integrity.hpp"
#include "engine/media/margins.hpp"
#include "shell/toolkit.hpp"

namespace brisamo::testing {
namespace {

namespace fs = std::filesystem;

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

// The largest difference of one colour channel.
int distance(const Pixel& p, const Rgb& c) {
    return std::max({std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)});
}

// A PNG's pixels (RGBA); outside it, transparent black.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;

    Pixel at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return {};
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Rgb rgb(int x, int y) const {
        Pixel p = at(x, y);
        return {static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                static_cast<std::uint8_t>(p.b)};
    }
};

std::optional<Picture> load_png(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return std::nullopt;
    Picture out;
    out.w = s->w;
    out.h = s->h;
    out.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        std::copy(row, row + s->w * 4, &out.rgba[static_cast<std::size_t>(y) * s->w * 4]);
    }
    SDL_FreeSurface(s);
    return out;
}

// Where room units land in the picture: the app's display (the whole output, or an emulated
// phone's display fitted into it) with the room fitted into it, each uniformly and centred.
// Worked out here from the picture's size alone, not by the backend's code.
struct Placement {
    double scale = 1, ox = 0, oy = 0;
    double x(double room_x) const { return ox + room_x * scale; }
    double y(double room_y) const { return oy + room_y * scale; }
};

Placement fitted(double w, double h, double into_w, double into_h) {
    Placement p;
    p.scale = std::min(into_w / w, into_h / h);
    p.ox = (into_w - w * p.scale) / 2;
    p.oy = (into_h - h * p.scale) / 2;
    return p;
}

Placement room_in_picture(const Picture& picture, const DisplayMetrics& display, bool emulated) {
    Placement outer =
        emulated ? fitted(display.width_px, display.height_px, picture.w, picture.h) : Placement{};
    Placement inner = fitted(room_width, room_height, display.width_px, display.height_px);
    return {inner.scale * outer.scale, outer.x(inner.ox), outer.y(inner.oy)};
}

// ---- the two runs ---------------------------------------------------------------------------

constexpr long frames_run = 240;
constexpr long songs_button_frame = 10, title_frame = 20;

struct SongPage {
    std::unique_ptr<headless::Runner> app;  // the headless app after the last frame
    std::vector<std::string> taps;          // the same taps as the desktop's --tap arguments
    DrawList drawn;
};

// The headless app on `display`: the songs button in frame 10, song 3's title button in frame
// 20 (each down in its frame and up in the next), then frames up to the 240th.
SongPage headless_song_page(const DisplayMetrics& display) {
    SongPage page;
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    page.app = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (!page.app) {
        ADD_FAILURE() << error;
        return page;
    }
    page.app->services().metrics = display;
    page.app->start(app::first_room);
    std::optional<std::pair<double, double>> held;
    for (long frame = 1; frame <= frames_run; ++frame) {
        FrameInput input;
        if (frame == songs_button_frame || frame == title_frame) {
            std::string kind = frame == title_frame ? shell::family_name("j#sol", 3) : "osolawat";
            const Element* e = page.app->scene().first(kind);
            auto box = e ? page.app->scene().press_area(*e) : std::nullopt;
            if (!box) {
                ADD_FAILURE() << "no " << kind << " to tap in frame " << frame;
                return page;
            }
            held = {(box->left + box->right) / 2, (box->top + box->bottom) / 2};
            input.pointer.push_back({PointerEvent::Type::down, held->first, held->second});
            page.taps.push_back(std::to_string(held->first) + "," + std::to_string(held->second) +
                                "@" + std::to_string(frame));
        } else if (held) {
            input.pointer.push_back({PointerEvent::Type::up, held->first, held->second});
            held.reset();
        }
        page.app->frame(input);
    }
    page.drawn = page.app->draw_list();
    return page;
}

struct DesktopRun {
    Exit exit;
    std::optional<Picture> picture;
};

// The desktop program with no audio device, the same taps, and its last frame as a PNG.
DesktopRun desktop_song_page(const SongPage& page, const std::string& device,
                             const std::string& name) {
    const fs::path shot = fs::temp_directory_path() /
                          ("brisamo-picture-" + std::to_string(::getpid()) + "-" + name + ".png");
    std::vector<std::string> args = {"--frames", std::to_string(frames_run), "--screenshot",
                                     shot.string()};
    for (const std::string& tap : page.taps) args.insert(args.end(), {"--tap", tap});
    if (!device.empty()) args.insert(args.end(), {"--device", device});
    DesktopRun run;
    run.exit = run_desktop(args, "no-such-driver");
    run.picture = load_png(shot);
    fs::remove(shot);
    return run;
}

// ---- the art and the font -------------------------------------------------------------------

struct Art {
    media::Image meta;
    Picture pixels;  // the strip at the art scale the backend chose
    int scale = 2;
};

std::optional<Art> load_art(const media::ImageSet& images, int index, int scale) {
    Art art{images.at(index), {}, scale};
    auto pixels = load_png(fs::path(BRISAMO_MEDIA_DIR) / "img" / (std::to_string(scale) + "x") /
                           (art.meta.name + ".png"));
    if (!pixels) return std::nullopt;
    art.pixels = std::move(*pixels);
    return art;
}

// The mean colour of one row of an image's first frame.
Rgb row_mean(const Art& art, int y) {
    const int frame_w = art.pixels.w / std::max(1, art.meta.frames);
    long sum[3] = {0, 0, 0};
    for (int x = 0; x < frame_w; ++x) {
        Pixel p = art.pixels.at(x, y);
        sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
    }
    auto mean = [&](long v) { return static_cast<std::uint8_t>(v / std::max(frame_w, 1)); };
    return {mean(sum[0]), mean(sum[1]), mean(sum[2])};
}

// ---- the probes -----------------------------------------------------------------------------

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(double x, double y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
};

// Where an image command's frame lands in the picture.
Box image_box(const media::Image& meta, const DrawImage& cmd, const Placement& at) {
    double left = cmd.x - meta.origin_x, top = cmd.y - meta.origin_y;
    return {at.x(left), at.y(top), at.x(left + meta.width), at.y(top + meta.height)};
}

struct Match {
    double here = 0;         // the share of solid pixels that differ, at the image's place
    double off_by_3 = 0;     // the smallest share at any place 3 pixels away
    int dx = 0, dy = 0;      // where it is smallest within 5 pixels
    std::size_t points = 0;  // the art's solid pixels compared
};

// Compares the picture with the art's solid pixels (opaque, and the same colour all around, so
// scaling and rounding cannot blur them) at the image's place and at every place up to 5
// pixels away. The art must match at its place and not 3 pixels away, so a picture shifted by
// 3 pixels cannot pass.
Match match_image(const Picture& picture, const Art& art, const DrawImage& cmd,
                  const Placement& at) {
    const Box box = image_box(art.meta, cmd, at);
    const int frame_w = art.pixels.w / std::max(1, art.meta.frames);
    const double art_per_px = art.scale / at.scale;  // art pixels per picture pixel
    // A picture pixel samples the art around one point; the rounding of the image's edges to
    // whole pixels moves that point by up to half a picture pixel.
    struct Solid {
        int x, y;
        Rgb color;
    };
    std::vector<Solid> solid;
    // Art with fine detail (the knob's grip) has few such spots at a small window's scale: then
    // the neighbourhood shrinks, down to what a linear filter's four texels need.
    for (int reach = static_cast<int>(std::ceil(art_per_px / 2)) + 1;
         reach >= 1 && solid.size() < 20; --reach) {
        solid.clear();
        for (int y = static_cast<int>(std::ceil(box.top)); y < static_cast<int>(box.bottom); ++y)
            for (int x = static_cast<int>(std::ceil(box.left)); x < static_cast<int>(box.right);
                 ++x) {
                const int u =
                    cmd.frame * frame_w + static_cast<int>((x + 0.5 - box.left) * art_per_px);
                const int v = static_cast<int>((y + 0.5 - box.top) * art_per_px);
                bool uniform = art.pixels.at(u, v).a == 255;
                for (int j = -reach; uniform && j <= reach; ++j)
                    for (int i = -reach; uniform && i <= reach; ++i) {
                        const int uu = u + i, vv = v + j;
                        const Pixel p = art.pixels.at(uu, vv);
                        uniform = uu >= cmd.frame * frame_w && uu < (cmd.frame + 1) * frame_w &&
                                  p.a == 255 && distance(p, art.pixels.rgb(u, v)) <= 4;
                    }
                if (uniform) solid.push_back({x, y, art.pixels.rgb(u, v)});
            }
    }
    Match m;
    m.points = solid.size();
    if (solid.empty()) return {1e9, 0, 0, 0, 0};
    auto error = [&](int dx, int dy) {
        int differ = 0;
        for (const Solid& s : solid)
            differ += distance(picture.at(s.x + dx, s.y + dy), s.color) > 24;
        return differ / static_cast<double>(solid.size());
    };
    m.here = error(0, 0);
    m.off_by_3 = 1e9;
    double best = 1e9;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
            const double e = error(dx, dy);
            if (std::max(std::abs(dx), std::abs(dy)) == 3) m.off_by_3 = std::min(m.off_by_3, e);
            if (e < best) best = e, m.dx = dx, m.dy = dy;
        }
    return m;
}

// The text's ink: where the font's glyph rectangles go, and the box around the picture's pixels
// of the text's colour near there (pixels under an image of the frame left out).
struct Ink {
    Box expected, found;
    int pixels = 0;
};

Ink find_ink(const Picture& picture, const DrawText& text, const media::Font& font,
             const Placement& at, const std::vector<Box>& images) {
    Ink ink;
    const double top = text.valign == VAlign::top      ? text.y
                       : text.valign == VAlign::middle ? text.y - font.line_height() / 2
                                                       : text.y - font.line_height();
    const double baseline = top + font.ascent();
    double pen = text.x;
    Box glyphs{1e9, 1e9, -1e9, -1e9};
    for (std::string_view rest = text.text; !rest.empty();) {
        const media::Glyph* g = font.glyph(media::next_code_point(rest));
        if (!g) continue;
        if (g->w > 0 && g->h > 0) {
            const double x = pen + g->offset_x, y = baseline + g->offset_y;
            glyphs = {std::min(glyphs.left, x), std::min(glyphs.top, y),
                      std::max(glyphs.right, x + static_cast<double>(g->w) / font.scale()),
                      std::max(glyphs.bottom, y + static_cast<double>(g->h) / font.scale())};
        }
        pen += g->advance;
    }
    ink.expected = {at.x(glyphs.left), at.y(glyphs.top), at.x(glyphs.right), at.y(glyphs.bottom)};
    ink.found = {1e9, 1e9, -1e9, -1e9};
    constexpr int around = 6;
    for (int y = static_cast<int>(ink.expected.top) - around; y <= ink.expected.bottom + around;
         ++y)
        for (int x = static_cast<int>(ink.expected.left) - around; x <= ink.expected.right + around;
             ++x) {
            if (distance(picture.at(x, y), text.color) > 40) continue;
            if (std::any_of(images.begin(), images.end(),
                            [&](const Box& b) { return b.contains(x + 0.5, y + 0.5); }))
                continue;
            ++ink.pixels;
            ink.found = {std::min(ink.found.left, x + 0.0), std::min(ink.found.top, y + 0.0),
                         std::max(ink.found.right, x + 1.0), std::max(ink.found.bottom, y + 1.0)};
        }
    return ink;
}

struct Size {
    const char* name;
    std::string device;      // --device, or empty for the default window
    DisplayMetrics display;  // what the app is told (the default window: its own pixels)
};

// The default window is 405 x 720 pixels under the off-screen driver, which reports no density.
const Size sizes[] = {
    {"default_window", "", {405, 720, 160}},
    {"tall_phone", "1080x2400@420", {1080, 2400, 420}},
};

void PrintTo(const Size& s, std::ostream* out) {
    *out << s.name;
}

class DesktopPicture : public ::testing::TestWithParam<Size> {};

TEST_P(DesktopPicture, SongPageLandsOnTheRightPixels) {
    if (std::string why = desktop_missing(); !why.empty()) GTEST_SKIP() << why;
    const Size& size = GetParam();
    SongPage page = headless_song_page(size.display);
    ASSERT_EQ(page.taps.size(), 2u);
    DesktopRun run = desktop_song_page(page, size.device, size.name);
    ASSERT_EQ(run.exit.code, 0) << ::testing::PrintToString(run.exit.stderr_lines);
    EXPECT_TRUE(error_lines(run.exit).empty()) << ::testing::PrintToString(run.exit.stderr_lines);
    ASSERT_TRUE(run.picture) << "no screenshot";
    const Picture& picture = *run.picture;
    const Placement at = room_in_picture(picture, size.display, !size.device.empty());
    const int scale = sdl::art_scale(at.scale);
    const media::ImageSet& images = page.app->images();
    std::string error;
    const auto font = media::Font::load(
        BRISAMO_MEDIA_DIR, sdl::atlas_scales[static_cast<std::size_t>(sdl::room_atlas(scale))],
        error);
    ASSERT_TRUE(font) << error;

    // The player's commands, in the order it draws them: bar, elapsed bar, total and elapsed
    // labels, knob, play, loop; and the page art first of all.
    std::vector<DrawRect> rects;
    std::vector<DrawText> texts;
    std::vector<std::pair<std::string, DrawImage>> drawn_images;
    for (const DrawCmd& cmd : page.drawn) {
        if (const auto* r = std::get_if<DrawRect>(&cmd); r && r->space == Space::room)
            rects.push_back(*r);
        if (const auto* t = std::get_if<DrawText>(&cmd); t && t->space == Space::room)
            texts.push_back(*t);
        if (const auto* i = std::get_if<DrawImage>(&cmd))
            drawn_images.push_back({images.at(i->image).name, *i});
    }
    ASSERT_EQ(rects.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    auto image = [&](const std::string& name) {
        for (const auto& [n, cmd] : drawn_images)
            if (n == name) return cmd;
        ADD_FAILURE() << name << " not drawn";
        return DrawImage{};
    };
    ASSERT_EQ(drawn_images.front().first, "o_3sol");

    // The knob has moved on from the bar's start, by the song's four seconds.
    const DrawImage knob = image("spr_button");
    const DrawRect& bar = rects[0];
    EXPECT_GT(at.x(knob.x) - at.x(bar.x1), 4) << "the knob has not moved on";

    // Where the player's images should stand, told by their finest art: at a small window's
    // scale the knob's 1x art has too few solid spots to tell a picture 3 px off, and the
    // picture drawn from the 1x art shows the 3x art's solid spots in their colour as well.
    for (const char* name : {"spr_button", "spr_play", "spr_loop"}) {
        const DrawImage cmd = image(name);
        auto art = load_art(images, cmd.image, std::end(media::art_scales)[-1]);
        ASSERT_TRUE(art) << name;
        const Match m = match_image(picture, *art, cmd, at);
        EXPECT_GE(m.points, 20u) << name << ": too few solid pixels to tell";
        // One spot in ten may be a blend of the filter on art of fine detail (the knob's grip
        // drawn from its 1x art at a small window's scale); a picture 3 px off mismatches at
        // least one spot in twenty more.
        EXPECT_LE(m.here, 0.1) << name << " is not at its place; it matches best " << m.dx << ", "
                               << m.dy << " px from it";
        EXPECT_GE(m.off_by_3, m.here + 0.05) << name
                                             << " matches as well 3 px away: a shifted picture, "
                                                "or art too plain to tell";
    }

    // The bar: its grey on its row from beyond the knob to its end, the page above and below,
    // nothing grey past its end.
    const Box knob_box = image_box(images.at(knob.image), knob, at);
    const int row = static_cast<int>(std::lround(at.y(bar.y1)));  // thinner than a pixel: one row
    const int end = static_cast<int>(std::lround(at.x(bar.x2)));
    for (int x = static_cast<int>(knob_box.right) + 3; x < end - 2; x += 7) {
        EXPECT_LE(distance(picture.at(x, row), bar.color), 12) << "bar at x " << x;
        for (int dy : {-3, 3})
            EXPECT_GT(distance(picture.at(x, row + dy), bar.color), 25) << "bar at y " << row + dy;
    }
    EXPECT_LE(distance(picture.at(end - 2, row), bar.color), 12) << "the bar's end";
    EXPECT_GT(distance(picture.at(end + 2, row), bar.color), 25) << "past the bar's end";

    // Both time labels, where the font puts their glyphs.
    std::vector<Box> image_boxes;  // the player's own images, which share the labels' colours
    for (const char* name : {"spr_button", "spr_play", "spr_loop"}) {
        const DrawImage cmd = image(name);
        image_boxes.push_back(image_box(images.at(cmd.image), cmd, at));
    }
    for (const DrawText& label : texts) {
        const Ink ink = find_ink(picture, label, *font, at, image_boxes);
        SCOPED_TRACE(label.text);
        ASSERT_GT(ink.pixels, 10) << "no ink of the label";
        const double cx =
            (ink.found.left + ink.found.right) / 2 - (ink.expected.left + ink.expected.right) / 2;
        const double cy =
            (ink.found.top + ink.found.bottom) / 2 - (ink.expected.top + ink.expected.bottom) / 2;
        EXPECT_LE(std::abs(cx), 1.5) << "off horizontally by " << cx << " px";
        EXPECT_LE(std::abs(cy), 1.5) << "off vertically by " << cy << " px";
        EXPECT_GE(ink.found.right - ink.found.left, ink.expected.right - ink.expected.left - 3)
            << "too narrow";
    }

    // The margins continue the page art's top and bottom edges.
    auto page_art = load_art(images, drawn_images.front().second.image, scale);
    ASSERT_TRUE(page_art);
    const int room_top = static_cast<int>(std::lround(at.y(0)));
    const int room_bottom = static_cast<int>(std::lround(at.y(room_height)));
    ASSERT_GT(room_top, 4) << "no margin above the room at this size";
    const Rgb top = row_mean(*page_art, 0), bottom = row_mean(*page_art, page_art->pixels.h - 1);
    for (int y : {1, room_top / 2, room_top - 2}) {
        for (int x : {2, picture.w / 2, picture.w - 3})
            EXPECT_LE(distance(picture.at(x, y), top), 2) << "top margin at " << x << ", " << y;
    }
    // (The banner stands in the middle of the bottom margin.)
    for (int y : {room_bottom + 1, (room_bottom + picture.h) / 2, picture.h - 2})
        for (int x : {2, picture.w - 3})
            EXPECT_LE(distance(picture.at(x, y), bottom), 2)
                << "bottom margin at " << x << ", " << y;
}

// The renderer draws a playing song's frames over its layer (the page as already drawn) and
// only the player on it: the picture must be the very one that drawing every frame whole gives,
// byte for byte, at each size and in a window of the phone's own pixels, and the layer must
// have been used.
TEST_P(DesktopPicture, FramesOverTheLayerAreTheWholeFramesPicture) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    const Size& size = GetParam();
    SongPage page = headless_song_page(size.display);
    ASSERT_EQ(page.taps.size(), 2u);
    std::vector<std::vector<std::string>> windows = {{}};
    if (!size.device.empty()) windows.push_back({"--device", size.device, "--real-size"});
    if (!size.device.empty()) windows[0] = {"--device", size.device};
    for (const auto& window : windows) {
        SCOPED_TRACE(::testing::PrintToString(window));
        std::string shots[2];
        long over_layer[2] = {-1, -1};
        for (int whole = 0; whole < 2; ++whole) {
            const fs::path shot =
                fs::temp_directory_path() / ("brisamo-layer-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(whole) + ".png");
            // As run_desktop runs it: the sanitizers' leak check is not for SDL's driver.
            const char* asan = std::getenv("ASAN_OPTIONS");
            std::string command = "ASAN_OPTIONS='" + std::string(asan ? asan : "") +
                                  ":detect_leaks=0' SDL_VIDEODRIVER=offscreen " +
                                  "SDL_AUDIODRIVER=no-such-driver timeout 60 " +
                                  desktop_program().string() + " --timing --frames " +
                                  std::to_string(frames_run) + " --screenshot " + shot.string();
            for (const std::string& tap : page.taps) command += " --tap " + tap;
            for (const std::string& arg : window) command += " " + arg;
            if (whole) command += " --whole-frames";
            FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
            ASSERT_NE(out, nullptr);
            char line[256];
            while (std::fgets(line, sizeof line, out))
                std::sscanf(line, "frames_over_layer %ld", &over_layer[whole]);
            ASSERT_EQ(::pclose(out), 0) << command;
            std::ifstream in(shot, std::ios::binary);
            shots[whole].assign(std::istreambuf_iterator<char>(in), {});
            fs::remove(shot);
        }
        ASSERT_FALSE(shots[0].empty());
        EXPECT_TRUE(shots[0] == shots[1]) << "the pictures differ";
        EXPECT_GE(over_layer[0], 5) << "the song's frames were not drawn over the layer";
        EXPECT_EQ(over_layer[1], 0);
    }
}

// What the renderer's tests on a phone's output start from: the installed media as start-up
// loads them (the image set, the continuations, the listing), a phone's view, and song 3's page
// as the headless app draws it on that phone.
class SdlLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        images = media::ImageSet::load(media, error);
        ASSERT_TRUE(images) << error;
        margins = media::load_margins(media, *images, error);
        ASSERT_TRUE(margins) << error;
        sums = media::load_checksums(media, error);
        ASSERT_TRUE(sums) << error;
        listing.emplace(media, *sums);
        page = headless_song_page(view.metrics);
        ASSERT_GT(page.drawn.size(), 2u);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    const fs::path media = BRISAMO_MEDIA_DIR;
    std::string error;
    std::optional<media::ImageSet> images;
    std::optional<media::Margins> margins;
    std::optional<std::vector<media::FileSum>> sums;
    std::optional<media::Listing> listing;
    const sdl::View view = sdl::make_view(1080, 2400, 420, std::nullopt);
    SongPage page;
};

// While the layer holds the song page, the art only its commands draw is released. Frames that
// then must be drawn whole (the commands the layer holds have changed) find that art again, and
// every frame is the picture a renderer without a layer draws, pixel for pixel: on a phone's
// output, with the page's own draw list and a moving rectangle over it, the layer's part
// changing twice, after which the page keeps its art beside the layer.
TEST_F(SdlLayer, FramesDrawnWholeAfterTheLayerReleasedItsArtAreTheSamePicture) {
    struct Output {
        SDL_Surface* surface = nullptr;
        SDL_Renderer* sdl = nullptr;
        std::unique_ptr<sdl::TextPainter> text;
        std::unique_ptr<sdl::Renderer> renderer;
    } outputs[2];  // [0]: with the layer; [1]: every frame whole
    for (Output& out : outputs) {
        out.surface = SDL_CreateRGBSurfaceWithFormat(0, view.output_w, view.output_h, 32,
                                                     SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(out.surface, nullptr) << SDL_GetError();
        out.sdl = SDL_CreateSoftwareRenderer(out.surface);
        ASSERT_NE(out.sdl, nullptr) << SDL_GetError();
        out.text = sdl::TextPainter::load(out.sdl, media, error);
        ASSERT_TRUE(out.text) << error;
        out.renderer =
            std::make_unique<sdl::Renderer>(out.sdl, *images, *margins, media, *out.text, *listing);
    }
    outputs[1].renderer->draw_whole_frames();

    // Frame k: the page with a rectangle moved k units over it; from frame 12 on, and again from
    // 24, a rectangle of its own over the page's first command, so the layer's part changes.
    auto frame = [&](int k) {
        DrawList list = page.drawn;
        const double x = 20 + 3 * k;
        for (int change : {12, 24})
            if (k >= change)
                list.insert(list.begin() + (change == 12 ? 1 : 2),
                            DrawRect{.x1 = 30.0 + change,
                                     .y1 = 300,
                                     .x2 = 90,
                                     .y2 = 320,
                                     .color = {10, 200, static_cast<std::uint8_t>(change)}});
        list.push_back(
            DrawRect{.x1 = x, .y1 = 200, .x2 = x + 40, .y2 = 230, .color = {200, 30, 60}});
        return list;
    };
    std::vector<std::uint64_t> over_layer;
    std::vector<std::pair<std::size_t, std::size_t>> loaded;  // loaded_art: layer, whole
    for (int k = 0; k < 36; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const DrawList list = frame(k);
        for (Output& out : outputs) {
            ASSERT_EQ(out.renderer->draw(list, view, {255, 255, 255}), "");
            SDL_RenderFlush(out.sdl);
        }
        over_layer.push_back(outputs[0].renderer->frames_over_layer());
        loaded.push_back({outputs[0].renderer->loaded_art(), outputs[1].renderer->loaded_art()});
        const auto bytes = static_cast<std::size_t>(outputs[0].surface->pitch) * view.output_h;
        ASSERT_EQ(std::memcmp(outputs[0].surface->pixels, outputs[1].surface->pixels, bytes), 0)
            << "the pictures differ";
    }
    // The layer was used before each change and again after it, and the frames of the change
    // itself were drawn whole.
    for (int k : {10, 22, 35}) EXPECT_GT(over_layer[k], over_layer[k - 4]) << "frame " << k;
    for (int k : {12, 24}) EXPECT_EQ(over_layer[k], over_layer[k - 1]) << "frame " << k;
    EXPECT_EQ(outputs[1].renderer->frames_over_layer(), 0u);
    // The layer's art is let go of while the layer holds it, and found again by the frames drawn
    // whole; the third time the layer's part changes, the page keeps it.
    for (int k : {10, 22})
        EXPECT_LT(loaded[k].first, loaded[k].second) << "frame " << k << ": nothing released";
    for (int k : {12, 24, 35}) EXPECT_EQ(loaded[k].first, loaded[k].second) << "frame " << k;
    for (Output& out : outputs) {
        out.renderer.reset();
        out.text.reset();
        SDL_DestroyRenderer(out.sdl);
        SDL_FreeSurface(out.surface);
    }
}

// The art decoded ahead for the first frame is only a cache: on a phone's output, a first frame
// given the page's own art decoded ahead, or art decoded at another scale, is the picture of a
// renderer given none; and the cache is what is drawn: the backdrop's entry holding another
// image's pixels shows in the picture. Either way the frame keeps as many textures as without.
TEST_F(SdlLayer, ArtDecodedAheadIsDrawnOnlyAtItsScaleAndChangesNoPicture) {
    ASSERT_EQ(sdl::art_scale(view.room.scale), 2);
    std::vector<int> drawn;
    for (const DrawCmd& cmd : page.drawn)
        if (const auto* image = std::get_if<DrawImage>(&cmd);
            image && std::find(drawn.begin(), drawn.end(), image->image) == drawn.end())
            drawn.push_back(image->image);
    ASSERT_GT(drawn.size(), 2u);
    const int backdrop = drawn.front();
    int other = drawn.back();
    ASSERT_TRUE((*margins)[static_cast<std::size_t>(backdrop)].any());

    // A first frame with `art` decoded ahead (or none): its picture and the art it keeps.
    auto first_frame = [&](std::optional<sdl::FirstArt> art) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, view.output_w, view.output_h, 32,
                                                              SDL_PIXELFORMAT_ARGB8888);
        EXPECT_NE(surface, nullptr) << SDL_GetError();
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        EXPECT_NE(sdl, nullptr) << SDL_GetError();
        std::string text_error;
        auto text = sdl::TextPainter::load(sdl, media, text_error);
        EXPECT_TRUE(text) << text_error;
        auto renderer =
            std::make_unique<sdl::Renderer>(sdl, *images, *margins, media, *text, *listing);
        if (art) renderer->take_first_art(std::move(*art));
        EXPECT_EQ(renderer->draw(page.drawn, view, {255, 255, 255}), "");
        SDL_RenderFlush(sdl);
        const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
        std::pair<std::vector<std::uint8_t>, std::size_t> out{
            {bytes, bytes + static_cast<std::size_t>(surface->pitch) * view.output_h},
            renderer->loaded_art()};
        renderer.reset();
        text.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        return out;
    };
    auto ahead = [&](int scale, std::vector<int> wanted) {
        return sdl::Renderer::decode_first_art(*images, *margins, media, *listing, scale, wanted,
                                               true);
    };
    const auto plain = first_frame(std::nullopt);
    std::vector<int> more = drawn;
    more.push_back(images->find("ojd2"));  // decoded ahead, not drawn
    ASSERT_GE(more.back(), 0);
    const auto taken = first_frame(ahead(2, more));
    EXPECT_TRUE(taken.first == plain.first) << "the art decoded ahead changed the picture";
    EXPECT_EQ(taken.second, plain.second);
    const auto other_scale = first_frame(ahead(3, drawn));
    EXPECT_TRUE(other_scale.first == plain.first) << "art of another scale was drawn";
    EXPECT_EQ(other_scale.second, plain.second);
    sdl::FirstArt swapped = ahead(2, drawn);
    for (auto& entry : swapped.images) {  // the other's pixels as the backdrop's
        if (entry.first == other)
            entry.first = backdrop, other = -1;
        else if (entry.first == backdrop)
            entry.first = -2;
    }
    EXPECT_FALSE(first_frame(std::move(swapped)).first == plain.first)
        << "the art decoded ahead was not what the frame drew";
}

INSTANTIATE_TEST_SUITE_P(Sizes, DesktopPicture, ::testing::ValuesIn(sizes),
                         [](const auto& test) { return std::string(test.param.name); });

// The parental gate on a tall phone: its dimmed screen dims the margins above and below the
// room as it dims the room, and the banner is hidden, so nothing bright stands around it. The
// home screen first without the gate, then with it shown by a tap on the share button.
TEST(DesktopPicture, TheGateDimsTheMarginsAndHidesTheBanner) {
    if (desktop_program().empty()) GTEST_SKIP() << "no desktop program in this build";
    auto shoot = [](bool gate) {
        const fs::path shot =
            fs::temp_directory_path() /
            ("brisamo-gate-" + std::to_string(::getpid()) + (gate ? "-on" : "-off") + ".png");
        std::vector<std::string> args = {"--frames",    "60",       "--screenshot",
                                         shot.string(), "--device", "1080x2400@420",
                                         "--gate",      "on"};
        if (gate) args.insert(args.end(), {"--tap", "465,445@20"});
        const Exit exit = run_desktop(args, "no-such-driver");
        EXPECT_EQ(exit.code, 0) << ::testing::PrintToString(exit.stderr_lines);
        auto picture = load_png(shot);
        fs::remove(shot);
        return picture;
    };
    const auto plain = shoot(false), gated = shoot(true);
    ASSERT_TRUE(plain && gated);
    const DisplayMetrics display{1080, 2400, 420};
    const Placement at = room_in_picture(*plain, display, true);
    const int room_top = static_cast<int>(std::lround(at.y(0)));
    const int room_bottom = static_cast<int>(std::lround(at.y(room_height)));
    ASSERT_GT(room_top, 4) << "no margin above the room at this size";
    // The gate's veil: the dark ink at 72 %, as its art draws it over the room.
    const Rgb ink{43, 45, 66};
    auto veiled = [&](Rgb c) {
        auto mix = [](int under, int over) {
            return static_cast<std::uint8_t>(std::lround(under * 0.28 + over * 0.72));
        };
        return Rgb{mix(c.r, ink.r), mix(c.g, ink.g), mix(c.b, ink.b)};
    };
    int banner_pixels = 0;
    for (int y : {1, room_top / 2, room_top - 2, room_bottom + 1, (room_bottom + plain->h) / 2,
                  plain->h - 2})
        for (int x : {2, plain->w / 2, plain->w - 3}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const Rgb before = plain->rgb(x, y), after = gated->rgb(x, y);
            if (y > room_bottom && x == plain->w / 2) {
                // Where the banner stood: the margin's own art now, dimmed, not the banner.
                ++banner_pixels;
                EXPECT_LE(std::max({after.r, after.g, after.b}), 125) << "bright beside the gate";
                continue;
            }
            EXPECT_LE(distance(gated->at(x, y), veiled(before)), 6)
                << "the margin is not dimmed like the room";
        }
    EXPECT_EQ(banner_pixels, 3);
    const Rgb banner = plain->rgb(plain->w / 2, plain->h - 2);
    EXPECT_GT(std::max({banner.r, banner.g, banner.b}), 200) << "the banner shows without the gate";
}

// Without an audio device the app runs silently, and its audio clock runs with its frames: the
// song moves on, so the knob and the elapsed label stand where the headless app (whose audio
// is mixed into memory frame by frame) has them after the same frames.
TEST(DesktopFaults, NoAudioDeviceTheAppRunsSilentlyThroughASong) {
    if (std::string why = desktop_missing(); !why.empty()) GTEST_SKIP() << why;
    const Size& size = sizes[0];
    SongPage page = headless_song_page(size.display);
    ASSERT_EQ(page.taps.size(), 2u);
    const Element* player = page.app->scene().first("oPlayer_Minimalist3sol");
    ASSERT_TRUE(player) << "the song page did not open headless";
    DesktopRun run = desktop_song_page(page, size.device, "silent");
    EXPECT_EQ(run.exit.code, 0);
    EXPECT_TRUE(error_lines(run.exit).empty()) << ::testing::PrintToString(run.exit.stderr_lines);
    ASSERT_TRUE(run.picture) << "no screenshot";

    const Placement at = room_in_picture(*run.picture, size.display, false);
    const int scale = sdl::art_scale(at.scale);
    const media::ImageSet& images = page.app->images();
    std::optional<DrawImage> knob;
    std::optional<DrawText> elapsed;
    for (const DrawCmd& cmd : page.drawn) {
        if (const auto* i = std::get_if<DrawImage>(&cmd);
            i && images.at(i->image).name == "spr_button")
            knob = *i;
        if (const auto* t = std::get_if<DrawText>(&cmd); t && t->space == Space::room) elapsed = *t;
    }
    ASSERT_TRUE(knob && elapsed);
    EXPECT_EQ(elapsed->text, "00:03") << "the headless song has played three seconds and more";
    auto art = load_art(images, knob->image, scale);
    ASSERT_TRUE(art);
    const Match m = match_image(*run.picture, *art, *knob, at);
    EXPECT_LE(m.here, 0.02) << "the knob is not where the song has moved it; it matches best "
                            << m.dx << " px from there";
}

}  // namespace
}  // namespace brisamo::testing
