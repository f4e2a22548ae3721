// The songs room's screens, driven through the real app on the headless backend: the song list,
// the song pages and their ring, the decorations, the audio left by every screen change, the two
// layout classes and the songs room's own control.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/press_check.hpp"
#include "shell/toolkit.hpp"
#include "songs/player.hpp"
#include "songs/songs.hpp"
#include "tests/app_fixture.hpp"

namespace brisamo::testing {
namespace {

using songs::back_kind;
using songs::next_kind;
using songs::page_art_kind;
using songs::player_kind;
using songs::title_kind;

// The app in the songs room, entered from the home screen's songs button.
struct SongsRun : AppRun {
    explicit SongsRun(DisplayMetrics display = short_phone) : AppRun(display) {
        tap("osolawat");
        EXPECT_EQ(scene().room(), "rm_main");
    }

    // Live elements over a whole family, kind_of(1) ... kind_of(19).
    int family_count(std::string (*kind_of)(int)) {
        int total = 0;
        for (int n = 1; n <= shell::song_count; ++n) total += count(kind_of(n));
        return total;
    }
    // The song whose page art is shown, 0 when none is.
    int page_shown() {
        for (int n = 1; n <= shell::song_count; ++n)
            if (count(page_art_kind(n)) > 0) return n;
        return 0;
    }
    bool has_voice_of(std::string_view sound) {
        auto voices = audio().voices();
        return std::any_of(voices.begin(), voices.end(),
                           [&](const audio::VoiceInfo& v) { return v.sound == sound; });
    }
    // Index of the first trace line at or after `from` that holds every needle; -1 if none.
    int find(std::initializer_list<std::string_view> needles, std::size_t from = 0) const {
        for (std::size_t i = from; i < trace.size(); ++i)
            if (std::all_of(needles.begin(), needles.end(), [&](std::string_view needle) {
                    return trace[i].find(needle) != std::string::npos;
                }))
                return static_cast<int>(i);
        return -1;
    }
};

std::string create_of(const std::string& kind) {
    return "\"event\":\"create\",\"kind\":\"" + kind + "\"";
}
std::string destroy_of(const std::string& kind) {
    return "\"event\":\"destroy\",\"kind\":\"" + kind + "\"";
}
constexpr std::string_view stop_all = "\"op\":\"stop_all\"";

std::string song_sound(int n) {
    return "lagu" + std::to_string(n);
}

// Exactly one song page for song n, and nothing of the list or of another page.
void expect_one_page(SongsRun& app, int n) {
    EXPECT_EQ(app.page_shown(), n);
    EXPECT_EQ(app.family_count(page_art_kind), 1) << "page art on song " << n;
    EXPECT_EQ(app.family_count(player_kind), 1) << "players on song " << n;
    EXPECT_EQ(app.count(player_kind(n)), 1);
    EXPECT_EQ(app.family_count(back_kind), 1);
    EXPECT_EQ(app.count(back_kind(n)), 1);
    EXPECT_EQ(app.family_count(next_kind), 1);
    EXPECT_EQ(app.count(next_kind(n)), 1);
    EXPECT_EQ(app.family_count(title_kind), 0);
    for (const char* kind : {"object7sol", "odaun", "ucing", "bintang"})
        EXPECT_EQ(app.count(kind), 1) << kind << " on song " << n;
    for (const char* kind : {"object34sol", "o_mainsol", "obunga", "love"})
        EXPECT_EQ(app.count(kind), 0) << kind << " on song " << n;
}

TEST(Songs, BackAndNextWalkTheSongsAsARing) {
    struct Case {
        int from;
        std::string (*button)(int);
        int opens;
    };
    const Case cases[] = {
        {1, back_kind, 19},  {19, next_kind, 1}, {18, next_kind, 19}, {9, next_kind, 10},
        {11, back_kind, 10}, {10, back_kind, 9}, {10, next_kind, 11}, {2, back_kind, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from song " + std::to_string(c.from) + " by " + c.button(c.from));
        SongsRun app;
        app.tap(title_kind(c.from));
        ASSERT_EQ(app.page_shown(), c.from);
        app.tap(c.button(c.from));
        expect_one_page(app, c.opens);
    }
}

TEST(Songs, SongTenShowsItsOwnPageArtKind) {
    SongsRun app;
    EXPECT_EQ(app.scene().find_kind("o_10sol"), nullptr);
    app.tap(title_kind(10));
    EXPECT_EQ(app.count("o_10sol1"), 1);
    EXPECT_EQ(app.scene().first("o_10sol1")->kind->image, "o_10sol1");
}

// Twice round the ring forwards, then twice backwards. Before every press the current song
// sounds and a narration is started beside it; the press stops all audio before it clears the
// page, nothing sounds any more when the next player is created, and after the press the page
// holds one of everything.
TEST(Songs, WalkingTheRingLeavesOnePageAndSilenceBeforeEachNewPlayer) {
    SongsRun app;
    std::vector<std::size_t> voices_at_player_create;
    app.runner->set_trace([&](const std::string& line) {
        app.trace.push_back(line);
        if (line.find("\"event\":\"create\",\"kind\":\"oPlayer_Minimalist") != std::string::npos)
            voices_at_player_create.push_back(app.audio().voices().size());
    });
    app.tap(title_kind(1));
    int song = 1;
    for (int press = 0; press < 4 * shell::song_count; ++press) {
        bool forwards = press < 2 * shell::song_count;
        SCOPED_TRACE("press " + std::to_string(press) + " on song " + std::to_string(song));
        app.runner->frame();
        ASSERT_TRUE(app.has_voice_of(song_sound(song)));
        shell::play_once(app.scene(), "soundd3");
        voices_at_player_create.clear();
        std::size_t before = app.trace.size();
        app.tap(forwards ? next_kind(song) : back_kind(song));
        int stop = app.find({stop_all}, before);
        ASSERT_GE(stop, 0);
        EXPECT_LT(stop, app.find({"\"event\":\"destroy\""}, before)) << "cleared before stopping";
        song = forwards ? song % shell::song_count + 1
                        : (song + shell::song_count - 2) % shell::song_count + 1;
        ASSERT_EQ(voices_at_player_create.size(), 1u);
        EXPECT_EQ(voices_at_player_create[0], 0u);
        expect_one_page(app, song);
    }
    EXPECT_EQ(song, 1);
}

// The title button stops nothing: the narration is still sounding when the list is cleared,
// and the first stop of the build is the list button's, before the player is created.
TEST(Songs, TitlePressLeavesTheStopToTheListButton) {
    SongsRun app;
    shell::play_once(app.scene(), "soundd1");
    app.runner->frame();
    ASSERT_TRUE(app.has_voice_of("soundd1"));
    std::size_t before = app.trace.size();
    app.tap(title_kind(7));
    int cleared = app.find({destroy_of(title_kind(7))}, before);
    int list_button = app.find({create_of("object7sol")}, before);
    int stop = app.find({stop_all}, before);
    int player = app.find({create_of(player_kind(7))}, before);
    ASSERT_GE(cleared, 0);
    ASSERT_GE(list_button, 0);
    ASSERT_GE(player, 0);
    EXPECT_LT(cleared, list_button);
    EXPECT_LT(list_button, stop) << "the title press stopped audio itself";
    EXPECT_LT(stop, player);
    EXPECT_EQ(app.find({stop_all}, static_cast<std::size_t>(stop) + 1), -1);
    EXPECT_FALSE(app.has_voice_of("soundd1"));
    EXPECT_TRUE(app.has_voice_of(song_sound(7)));
}

// What a press on a title shows in its own frame: the page art beneath everything though it is
// made last, the leaf, cat and star over it, the buttons over them and the player on top; of
// the audio only the new song, which has sounded for that one frame.
TEST(Songs, ATitlePressShowsTheWholePageInItsFrame) {
    SongsRun app;
    shell::play_once(app.scene(), "soundd2");
    app.runner->frame();
    auto title = app.scene().press_centre(title_kind(4));
    ASSERT_TRUE(title);
    app.runner->frame(FrameInput{{{PointerEvent::Type::down, title->x, title->y}}, false});
    expect_one_page(app, 4);

    const int art = app.draw_index("o_4sol");
    EXPECT_EQ(art, 0) << "the page art is drawn first, under everything";
    const int decorations[] = {app.draw_index("odaun"), app.draw_index("ucing"),
                               app.draw_index("bintang")};
    const int buttons[] = {app.draw_index("object7sol"), app.draw_index("backsol"),
                           app.draw_index("nextsol")};
    const int player[] = {app.draw_index("spr_button"), app.draw_index("spr_play"),
                          app.draw_index("spr_loop")};
    for (int d : decorations) {
        EXPECT_GT(d, art);
        for (int b : buttons) EXPECT_LT(d, b) << "a decoration over a button";
    }
    for (int b : buttons) {
        EXPECT_GT(b, 0) << "a button not drawn";
        for (int p : player) EXPECT_LT(b, p) << "a button over the player";
    }
    // The player's bar and times come after every image but its own three.
    const DrawList& list = app.scene().draw_list();
    auto first_own = std::find_if(list.begin(), list.end(), [](const DrawCmd& cmd) {
        return std::holds_alternative<DrawRect>(cmd) || std::holds_alternative<DrawText>(cmd);
    });
    ASSERT_NE(first_own, list.end());
    EXPECT_EQ(
        std::count_if(first_own, list.end(),
                      [](const DrawCmd& cmd) { return std::holds_alternative<DrawImage>(cmd); }),
        3);

    auto voices = app.audio().voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].sound, song_sound(4));
    EXPECT_NEAR(voices[0].position, 1.0 / 60, 1e-6);
}

// From a page to the list: the list button stops all audio and clears the page, the cat
// outlives that clear and goes when j1sol is created, after the home-room button.
TEST(Songs, ListButtonShowsTheListWithoutDecorations) {
    SongsRun app;
    app.tap(title_kind(5));
    shell::play_once(app.scene(), "soundd2");
    std::size_t before = app.trace.size();
    app.tap("object7sol");

    int stop = app.find({stop_all}, before);
    int first_destroy = app.find({"\"event\":\"destroy\""}, before);
    int leaf_gone = app.find({destroy_of("odaun")}, before);
    int star_gone = app.find({destroy_of("bintang")}, before);
    int home_button = app.find({create_of("object34sol")}, before);
    int first_title = app.find({create_of(title_kind(1))}, before);
    int cat_gone = app.find({destroy_of("ucing")}, before);
    int second_title = app.find({create_of(title_kind(2))}, before);
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, first_destroy);
    EXPECT_LT(leaf_gone, home_button);
    EXPECT_LT(star_gone, home_button);
    EXPECT_LT(home_button, first_title);
    EXPECT_LT(first_title, cat_gone);
    EXPECT_LT(cat_gone, second_title);

    EXPECT_EQ(app.voices(), 0);
    for (const char* kind : {"odaun", "ucing", "bintang", "obunga", "love", "object7sol"})
        EXPECT_EQ(app.count(kind), 0) << kind;
    EXPECT_EQ(app.family_count(player_kind), 0);
    EXPECT_EQ(app.family_count(page_art_kind), 0);
    EXPECT_EQ(app.family_count(back_kind) + app.family_count(next_kind), 0);
    ASSERT_EQ(app.count("object34sol"), 1);
    EXPECT_EQ(app.scene().first("object34sol")->x, 442);
    EXPECT_EQ(app.scene().first("object34sol")->y, -1);
    for (const songs::SongRow& row : songs::song_table) {
        ASSERT_EQ(app.count(title_kind(row.n)), 1) << row.n;
        const Element* title = app.scene().first(title_kind(row.n));
        EXPECT_EQ(title->x, 92);
        EXPECT_EQ(title->y, row.title_y);
    }
}

// Each layout class puts the bottom row, the player, the cat and the star at its own ys; the
// class is taken afresh at every build, so a display change between two presses shows at once.
TEST(Songs, BothLayoutClassesPlaceTheSongPage) {
    struct Case {
        DisplayMetrics display;
        double bottom_row, player, cat, star;
    };
    const Case cases[] = {
        {short_phone, 545, 533, 438, 496},
        {tall_phone, 507, 496, 401, 460},
        {short_phone, 545, 533, 438, 496},
    };
    SongsRun app;  // starts short; the display changes before every build
    int song = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display.height_px) + " px high");
        app.runner->services().metrics = c.display;
        if (song == 0) {
            app.tap(title_kind(song = 3));
        } else {
            app.tap(next_kind(song));
            ++song;
        }
        struct Spot {
            std::string kind;
            double x, y;
        };
        const Spot spots[] = {
            {"object7sol", 217, c.bottom_row},
            {back_kind(song), 120, c.bottom_row},
            {next_kind(song), 310, c.bottom_row},
            {player_kind(song), 369, c.player},
            {"odaun", 40, 300},
            {"ucing", -60, c.cat},
            {"bintang", 407, c.star},
            {page_art_kind(song), 0, 0},
        };
        for (const Spot& s : spots) {
            const Element* e = app.scene().first(s.kind);
            ASSERT_NE(e, nullptr) << s.kind;
            EXPECT_EQ(e->x, s.x) << s.kind;
            EXPECT_EQ(e->y, s.y) << s.kind;
        }
        // The player over everything; page art under the decorations, decorations under the
        // buttons.
        const Element* player = app.scene().first(player_kind(song));
        EXPECT_EQ(player->depth, -10000);
        for (const Element* e : app.scene().live()) {
            if (e == player) continue;
            EXPECT_GT(e->depth, player->depth) << e->kind->name;
        }
        int art = app.scene().first(page_art_kind(song))->depth;
        for (const char* decoration : {"odaun", "ucing", "bintang"}) {
            int d = app.scene().first(decoration)->depth;
            EXPECT_GT(art, d) << decoration;
            for (const std::string& button :
                 {std::string("object7sol"), back_kind(song), next_kind(song)})
                EXPECT_GT(d, app.scene().first(button)->depth) << button;
        }
    }
}

// The two controls that leave the list for another start of a room stop all audio in the
// frame of their press, after their request.
TEST(Songs, RoomLeavingControlsStopAllAudioInTheirFrame) {
    struct Case {
        const char* control;
        const char* room;
    };
    for (const Case& c : {Case{"o_mainsol", "rm_main"}, Case{"object34sol", "rm_awal"}}) {
        SCOPED_TRACE(c.control);
        SongsRun app;
        shell::play_once(app.scene(), "soundd4");
        app.runner->frame();
        std::size_t before = app.trace.size();
        auto centre = app.scene().press_centre(c.control);
        ASSERT_TRUE(centre);
        app.runner->frame(FrameInput{{{PointerEvent::Type::down, centre->x, centre->y}}, false});
        EXPECT_EQ(app.voices(), 0);
        EXPECT_EQ(app.scene().room(), c.room);
        int stop = app.find({stop_all}, before);
        int room_end = app.find({"\"event\":\"room_end\",\"room\":\"rm_main\""}, before);
        int room_start = app.find({"\"event\":\"room_start\"", c.room}, before);
        ASSERT_GE(stop, 0);
        EXPECT_LT(stop, room_end);
        EXPECT_LT(room_end, room_start);
        std::string frame = "\"frame\":" + std::to_string(app.scene().frame_number()) + ",";
        EXPECT_NE(app.trace[static_cast<std::size_t>(stop)].find(frame), std::string::npos);
    }
}

// The back key ends the app only while an o_mainsol exists: in the songs room as it starts,
// not once a screen change has removed it, and not in the home room.
TEST(Songs, BackKeyEndsTheAppOnlyWhileTheRoomControlExists) {
    struct Case {
        const char* where;
        void (*go)(SongsRun&);
        bool ends;
    };
    const Case cases[] = {
        {"songs room as it starts", [](SongsRun&) {}, true},
        {"song page", [](SongsRun& app) { app.tap(title_kind(2)); }, false},
        {"song list built by the list button",
         [](SongsRun& app) {
             app.tap(title_kind(2));
             app.tap("object7sol");
         },
         false},
        {"home room", [](SongsRun& app) { app.tap("object34sol"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SongsRun app;
        c.go(app);
        EXPECT_EQ(app.count("o_mainsol") > 0, c.ends);
        shell::play_once(app.scene(), "soundd5");
        app.runner->frame();
        std::size_t before = app.trace.size();
        app.back();
        EXPECT_EQ(app.scene().ended(), c.ends);
        if (!c.ends) {
            EXPECT_TRUE(app.has_voice_of("soundd5"));
            continue;
        }
        EXPECT_EQ(app.voices(), 0);
        int end = app.find({"\"event\":\"app_end\""}, before);
        int stop = app.find({stop_all}, before);
        ASSERT_GE(end, 0);
        EXPECT_LT(end, stop);
        std::string frame = "\"frame\":" + std::to_string(app.scene().frame_number()) + ",";
        EXPECT_NE(app.trace[static_cast<std::size_t>(stop)].find(frame), std::string::npos);
    }
}

// What a press can reach on the current screen: every live element whose kind takes presses, by
// its image area, and the song player's three touch boxes, which it tests itself. The bar band
// reaches 10 units beyond the bar's half-height; the play box reaches 150 units right of its
// image and may pass the room's right edge.
std::vector<media::PressArea> press_areas(SongsRun& app) {
    std::vector<media::PressArea> areas;
    Scene& scene = app.scene();
    for (const Element* e : scene.live()) {
        std::ostringstream label_text;
        label_text << e->kind->name << " at (" << e->x << ", " << e->y << ")";
        std::string label = label_text.str();
        if (e->kind->on_press) {
            auto area = scene.press_area(*e);
            if (area) areas.push_back({label, *area});
        }
        const songs::PlayerFields* f = e->get<songs::PlayerFields>();
        if (!f) continue;
        const media::Image& play = scene.images().at(scene.image_index("spr_play"));
        const media::Image& loop = scene.images().at(scene.image_index("spr_loop"));
        double band = f->size_bar_y + 10;
        areas.push_back({label + " bar",
                         {f->x_bar, f->y_bar - band, f->x_bar + f->size_bar_x, f->y_bar + band}});
        areas.push_back({label + " play",
                         {f->x_btn_play - play.origin_x, f->y_btn_play - play.origin_y,
                          f->x_btn_play + 150 + play.origin_x, f->y_btn_play + play.origin_y},
                         false});
        areas.push_back({label + " loop",
                         {f->x_btn_loop - loop.origin_x, f->y_btn_loop - loop.origin_y,
                          f->x_btn_loop + loop.origin_x, f->y_btn_loop + loop.origin_y}});
    }
    return areas;
}

// No two press areas of one screen overlap and none leaves the room: the list as the room
// starts, the list as the list button builds it, and every song page, on both layout classes.
TEST(Songs, PressAreasOfEveryScreenKeepApart) {
    for (DisplayMetrics display : {short_phone, tall_phone}) {
        SongsRun app(display);
        auto check = [&](const std::string& screen, std::size_t at_least) {
            SCOPED_TRACE(screen + " on " + std::to_string(display.height_px) + " px");
            auto areas = press_areas(app);
            EXPECT_GE(areas.size(), at_least);
            for (const std::string& finding : media::check_press_areas(areas))
                ADD_FAILURE() << finding;
        };
        check("the songs room's list", 21);  // home-room button, 19 titles, o_mainsol
        for (int n = 1; n <= shell::song_count; ++n) {
            app.tap(n == 1 ? title_kind(1) : next_kind(n - 1));
            ASSERT_EQ(app.page_shown(), n);
            check("song page " + std::to_string(n), 6);  // three buttons, three player boxes
        }
        app.tap("object7sol");
        check("the built list", 20);
    }
}

}  // namespace
}  // namespace brisamo::testing
