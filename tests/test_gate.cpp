// The parental gate in the real app, driven through the simulator's scripts: nothing leaves the
// app until the gate is passed; a passed gate does exactly what the press does with the gate
// off; a wrong answer, a dismissed gate and every press while it shows do nothing else; a wrong
// answer's wait grows; a grown-up passes quickly; the banner is hidden while the gate shows;
// the gate follows the OS kind's setting; the addresses follow the OS kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>

#include "brisamo_settings.hpp"
#include "outreach/gate.hpp"
#include "outreach/outreach.hpp"
#include "shell/toolkit.hpp"
#include "standins/adservice/adservice.hpp"
#include "tests/app_fixture.hpp"
#include "tools/sim/sim.hpp"

namespace brisamo::testing {
namespace {

std::vector<std::string> trace_lines(std::string_view script) {
    sim::Options options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::ostringstream out, err;
    int code = sim::run_script(script, "gate.sim", options, out, err);
    EXPECT_EQ(code, 0) << err.str() << "\n" << script;
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The trace without its frame numbers, so runs of different lengths compare.
std::string unstamped(const std::string& line) {
    auto comma = line.find(',');
    return comma == std::string::npos ? line : "{" + line.substr(comma + 1);
}

bool has(const std::string& line, std::string_view what) {
    return line.find(what) != std::string::npos;
}

// What reached outside the app: every open_url and share line.
std::vector<std::string> ways_out(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (has(line, R"("event":"open_url")") || has(line, R"("event":"share")"))
            out.push_back(unstamped(line));
    return out;
}

// Everything else that changed the app: rooms, the end, elements made or destroyed by a clear
// (the gate's own coming and going left out), audio.
std::vector<std::string> app_changes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        bool gate = has(line, R"("kind":"ujian")");
        if (!gate &&
            (has(line, "room_") || has(line, "app_end") || has(line, R"("event":"create")") ||
             has(line, R"("event":"destroy")") || has(line, R"("event":"audio")")))
            out.push_back(unstamped(line));
    }
    return out;
}

int count_with(const std::vector<std::string>& lines, std::string_view what) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return has(l, what); }));
}

// The lines a script adds after `prefix`'s own (the prefix run alone, once, gives the rest).
std::vector<std::string> after(const std::string& prefix, std::string_view rest) {
    static std::map<std::string, std::size_t> prefix_lines;
    std::vector<std::string> all = trace_lines(prefix + std::string(rest));
    auto [known, fresh] = prefix_lines.try_emplace(prefix, 0);
    if (fresh) known->second = trace_lines(prefix).size();
    std::size_t skip = known->second;
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end()};
}

// The five ways out, each where it stands, on each OS kind.
struct Button {
    const char* kind;
    const char* enter;  // the script that brings it on screen
};
const Button buttons[] = {
    {"oedukasi", "tap exitpromo\n"},  {"object763", "tap exitpromo\n"},
    {"object254", "tap exitpromo\n"}, {"object355", "tap exitpromo\n"},
    {"o_share", "tap exitpromo\n"},   {"o_share", ""},  // the exit room's and the home room's
};
const char* const os_kinds[] = {"android", "ios", "other"};

std::string prefix(const char* os, const char* gate, const Button& b) {
    return std::string("os ") + os + "\ngate " + gate + "\nframes 30\n" + b.enter;
}

TEST(ParentalGate, NothingLeavesUntilPassedAndAPassDoesWhatThePressDoesWithoutIt) {
    for (const char* os : os_kinds)
        for (const Button& b : buttons) {
            SCOPED_TRACE(std::string(os) + " " + b.kind +
                         (*b.enter ? " in the exit room" : " at home"));
            const std::string tap = std::string("tap ") + b.kind + "\n";
            std::vector<std::string> without = after(prefix(os, "off", b), tap);
            ASSERT_EQ(ways_out(without).size(), 1u) << "with the gate off the press acts at once";

            // The press shows the gate and nothing else happens, however long it waits.
            std::vector<std::string> shown = after(prefix(os, "on", b), tap + "seconds 30\n");
            EXPECT_TRUE(ways_out(shown).empty());
            EXPECT_TRUE(app_changes(shown).empty());
            EXPECT_EQ(count_with(shown, R"("event":"create","kind":"ujian")"), 1);

            // Passed, it does exactly what the press did without it, once, and goes.
            std::vector<std::string> passed =
                after(prefix(os, "on", b), tap + "seconds 3\ngate pass\nseconds 1\n");
            EXPECT_EQ(ways_out(passed), ways_out(without));
            EXPECT_TRUE(app_changes(passed).empty());
            EXPECT_EQ(count_with(passed, R"("event":"destroy","kind":"ujian")"), 1);
        }
}

// Script lines that press the gate's key `key` (0 ... 9, Hapus, OK) for `frames` frames.
std::string press_key(const outreach::GateView& view, int key, int frames = 1) {
    const media::Box& box = view.keys[static_cast<std::size_t>(key)];
    const std::string at = std::to_string((box.left + box.right) / 2) + " " +
                           std::to_string((box.top + box.bottom) / 2);
    return "down " + at + "\nframes " + std::to_string(frames) + "\nup " + at + "\nframes 1\n";
}
std::string type(const outreach::GateView& view, const std::string& digits) {
    std::string out;
    for (char d : digits) out += press_key(view, d - '0');
    return out;
}

TEST(ParentalGate, WrongDismissedOrPressedAroundItDoesNothingElse) {
    const Button exit_share{"o_share", "tap exitpromo\n"};
    const std::string open = prefix("ios", "on", exit_share) + "tap oedukasi\n";
    // The keys' places and the answer, as the gate opened by this script has them.
    AppRun probe;
    probe.runner->services().os = OsKind::ios;
    probe.runner->frames(30);
    probe.tap("exitpromo");
    probe.tap("oedukasi");
    auto view_or = outreach::gate_view(probe.scene());
    ASSERT_TRUE(view_or);
    const outreach::GateView& view = *view_or;
    const std::string answer = view.answer;
    const std::string wrong = answer == "18" ? "17" : std::to_string(std::stoi(answer) + 1);
    const int ok = outreach::gate_ok_key;

    enum class After { gate_asks, gate_waits, gate_gone };
    struct Case {
        std::string what;
        std::string script;  // after the gate opened over the exit room
        After after;
    };
    const Case cases[] = {
        {"a wrong answer, OK held to the end",
         type(view, wrong) + press_key(view, ok, outreach::gate_hold_frames), After::gate_waits},
        {"the simulator's gate fail", "gate fail\n", After::gate_waits},
        {"the right answer and a third digit", type(view, answer + "1"), After::gate_waits},
        {"nothing typed, OK held to the end", press_key(view, ok, outreach::gate_hold_frames),
         After::gate_waits},
        {"one digit of the answer, OK held",
         type(view, answer.substr(0, 1)) + press_key(view, ok, outreach::gate_hold_frames),
         After::gate_waits},
        {"the right answer emptied by Hapus, OK held",
         type(view, answer) + press_key(view, outreach::gate_clear_key) +
             press_key(view, ok, outreach::gate_hold_frames),
         After::gate_waits},
        {"the right answer, OK let go too soon",
         type(view, answer) + press_key(view, ok, outreach::gate_hold_frames - 1),
         After::gate_asks},
        {"the right answer, the finger sliding off OK",
         type(view, answer) +
             "down 454 526\nframes 60\nmove 270 200\nframes 100\nup 270 200\nframes 60\n",
         After::gate_asks},
        {"quick taps on every key but the digits",
         press_key(view, outreach::gate_clear_key) + press_key(view, ok), After::gate_asks},
        {"a tap on every button beneath, and on the margins",
         "tap oedukasi\ntap object763\ntap object254\ntap object355\ntap o_share\ntap exitgame\n"
         "tap o_biru\ndown -20 300\nup -20 300\nframes 1\ndown 270 700\nup 270 700\nframes 1\n",
         After::gate_asks},
        {"the close button", "gate close\n", After::gate_gone},
        {"the back key, where oedukasi would end the app", "back\nframes 1\n", After::gate_gone},
        {"a wrong answer, then the close button", "gate fail\ngate close\n", After::gate_gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = after(open, c.script + "seconds 5\n");
        EXPECT_TRUE(ways_out(lines).empty());
        EXPECT_TRUE(app_changes(lines).empty());
        EXPECT_EQ(count_with(lines, R"("event":"destroy","kind":"ujian")"),
                  c.after == After::gate_gone ? 1 : 0);
        // What shows after it: the sum, the wait's message, or the exit room as it was.
        AppRun app;
        app.runner->services().os = OsKind::ios;
        sim::Options options;
        options.media_dir = BRISAMO_MEDIA_DIR;
        std::ostringstream out, err;
        ASSERT_EQ(
            sim::run_script(open + c.script + "inspect ujian\n", "gate.sim", options, out, err), 0)
            << err.str();
        const std::string inspected = out.str().substr(out.str().rfind("\"event\":\"inspect\""));
        if (c.after == After::gate_gone) {
            EXPECT_TRUE(has(inspected, R"("live":false)")) << inspected;
            std::vector<std::string> later = after(open + c.script, "back\nframes 1\n");
            EXPECT_EQ(count_with(later, "app_end"), 1)
                << "the exit room's back key ends the app again";
        } else {
            EXPECT_TRUE(has(inspected,
                            c.after == After::gate_waits ? R"("waiting":"1")" : R"("waiting":"0")"))
                << inspected;
        }
    }
}

// The wait after a wrong answer: 30 s, then 60, 120, 240, and 300 s after every further one,
// counted across gates and rooms while the app runs and forgotten by a new start; while it
// lasts the gate asks nothing and passes nothing, and when it is over the gate asks a new sum.
TEST(ParentalGate, AWrongAnswersWaitGrowsAndANewStartForgetsIt) {
    EXPECT_EQ(outreach::gate_wait_frames(1), 30 * frames_per_second);
    AppRun app;
    app.runner->services().gate = true;
    app.runner->services().scripted_ads()->fail_loads = true;  // no interstitial on leaving a room
    app.runner->frames(2);
    auto gate = [&] { return outreach::gate_view(app.scene()); };
    auto hold_ok = [&] {
        const media::Box ok = gate()->keys[outreach::gate_ok_key];
        const double x = (ok.left + ok.right) / 2, y = (ok.top + ok.bottom) / 2;
        app.runner->frame({{{PointerEvent::Type::down, x, y}}});
        app.runner->frames(outreach::gate_hold_frames);
        app.runner->frame({{{PointerEvent::Type::up, x, y}}});
    };
    auto close = [&] {
        const media::Box box = gate()->close;
        app.tap_at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    };
    for (int wait : {30, 60, 120, 240, 300, 300}) {
        SCOPED_TRACE("a wait of " + std::to_string(wait) + " s");
        if (!gate()) app.tap("o_share");
        ASSERT_TRUE(gate());
        ASSERT_FALSE(gate()->waiting);
        hold_ok();  // nothing typed: a wrong answer
        const std::uint64_t over =
            app.scene().frame_number() + static_cast<std::uint64_t>(wait) * frames_per_second;
        ASSERT_TRUE(gate());
        EXPECT_TRUE(gate()->waiting);
        EXPECT_EQ(gate()->seconds_left, wait);
        // Closed and opened again in another room, it still waits; "OK" does nothing then.
        close();
        app.tap("exitpromo");
        app.tap("o_share");
        ASSERT_TRUE(gate());
        EXPECT_TRUE(gate()->waiting);
        hold_ok();
        EXPECT_EQ(app.count("ujian"), 1);
        app.runner->frames(static_cast<int>(over - 1 - app.scene().frame_number()));
        EXPECT_TRUE(gate()->waiting) << "a frame before its end";
        EXPECT_EQ(gate()->seconds_left, 1);
        app.runner->frame();
        EXPECT_FALSE(gate()->waiting) << "over: a new sum";
        close();
        app.tap("o_biru");
    }
    EXPECT_TRUE(app.runner->services().shared_texts.empty());

    app.runner->restart();
    app.runner->services().gate = true;
    app.runner->start(app::first_room);
    app.runner->frame();
    app.tap("o_share");
    ASSERT_TRUE(gate());
    EXPECT_FALSE(gate()->waiting) << "a new start of the app has no wait";
    hold_ok();
    EXPECT_EQ(gate()->seconds_left, 30) << "and counts from the first wait again";
}

// A grown-up reading the sum: a second and a half to read it, a moment between the two
// digits, "OK" held until its bar is full. The store page opens in under ten seconds.
TEST(ParentalGate, AGrownUpWhoReadsTheSumPassesInUnderTenSeconds) {
    AppRun app;
    app.runner->services().os = OsKind::ios;
    app.tap("exitpromo");
    app.tap("object254");
    const std::uint64_t shown = app.scene().frame_number();
    auto view = outreach::gate_view(app.scene());
    ASSERT_TRUE(view);
    app.runner->frames(90);  // reading "... tambah ..."
    auto press = [&](int key, int frames) {
        const media::Box& box = view->keys[static_cast<std::size_t>(key)];
        const double x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
        app.runner->frame({{{PointerEvent::Type::down, x, y}}});
        app.runner->frames(frames - 1);
        app.runner->frame({{{PointerEvent::Type::up, x, y}}});
        app.runner->frames(20);
    };
    for (char digit : view->answer) press(digit - '0', 8);
    press(outreach::gate_ok_key, outreach::gate_hold_frames + 15);  // lifted once the bar is full
    ASSERT_EQ(app.runner->services().opened_urls.size(), 1u);
    EXPECT_EQ(app.runner->services().opened_urls[0], settings::songs_app_url_ios);
    EXPECT_LT(app.scene().frame_number() - shown, 10u * frames_per_second);
}

// The banner is hidden while the gate shows, through the ads facility, and back where it stood
// when the gate goes: passed, closed, or taken away by a room change. With the gate off the
// facility is never asked.
TEST(ParentalGate, TheBannerIsHiddenWhileTheGateShows) {
    for (const char* ending :
         {"gate pass\n", "gate close\n", "gate fail\nback\nframes 1\n", "tap o_share\n"}) {
        SCOPED_TRACE(ending);
        AppRun app(tall_phone);
        app.runner->services().os = OsKind::ios;
        app.runner->frame();
        headless::ScriptedAds& ads = *app.runner->services().scripted_ads();
        const std::optional<adservice::Box> placed = ads.banner_box();
        ASSERT_TRUE(placed);
        app.tap("o_share");
        ASSERT_EQ(app.count("ujian"), 1);
        EXPECT_FALSE(ads.banner_box()) << "hidden in the frame the gate came";
        EXPECT_EQ(ads.calls.back(), "hide_banner");
        DrawList over;
        ads.draw(over, app.runner->services().metrics);
        EXPECT_TRUE(over.empty()) << "nothing of the banner drawn";
        if (std::string_view(ending) == "tap o_share\n") {
            app.scene().go_to_room("rm_awal1");  // a room change, from outside any button
            app.runner->frame();
        } else {
            // The same endings as the simulator's commands, on this run.
            auto view = outreach::gate_view(app.scene());
            ASSERT_TRUE(view);
            auto centre = [&](const media::Box& b) {
                return Point{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
            };
            auto press = [&](const media::Box& b, int frames) {
                Point p = centre(b);
                app.runner->frame({{{PointerEvent::Type::down, p.x, p.y}}});
                app.runner->frames(frames - 1);
                app.runner->frame({{{PointerEvent::Type::up, p.x, p.y}}});
            };
            if (std::string_view(ending) == "gate close\n") {
                press(view->close, 1);
            } else {
                const std::string digits =
                    std::string_view(ending) == "gate pass\n" ? view->answer : "99";
                for (char d : digits) press(view->keys[static_cast<std::size_t>(d - '0')], 1);
                press(view->keys[outreach::gate_ok_key], outreach::gate_hold_frames);
                if (std::string_view(ending) != "gate pass\n") {
                    EXPECT_FALSE(ads.banner_box()) << "still hidden while the gate waits";
                    app.back();
                }
            }
        }
        EXPECT_EQ(app.count("ujian"), 0);
        EXPECT_EQ(ads.banner_box(), placed) << "back where it stood";
        EXPECT_EQ(std::count(ads.calls.begin(), ads.calls.end(), "hide_banner"), 1);
        EXPECT_EQ(std::count(ads.calls.begin(), ads.calls.end(), "show_banner"), 1);
    }

    std::vector<std::string> off =
        after("os ios\ngate off\nframes 2\n", "tap o_share\nframes 10\n");
    EXPECT_EQ(count_with(off, "_banner"), 0);
    std::vector<std::string> on = after("os ios\nframes 2\n", "tap o_share\ngate close\n");
    EXPECT_EQ(count_with(on, R"("call":"hide_banner")"), 1);
    EXPECT_EQ(count_with(on, R"("call":"show_banner")"), 1);
}

TEST(ParentalGate, OnByDefaultOnIosOnlyAndSwitchedByTheSimulator) {
    struct Case {
        const char* os;
        const char* gate;
        bool shown;
    };
    const Case cases[] = {
        {"android", "setting", settings::parental_gate},
        {"ios", "setting", settings::parental_gate_ios},
        {"other", "setting", settings::parental_gate_other},
        {"android", "on", true},
        {"ios", "off", false},
    };
    EXPECT_FALSE(settings::parental_gate);
    EXPECT_TRUE(settings::parental_gate_ios);
    EXPECT_FALSE(settings::parental_gate_other);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " gate " + c.gate);
        std::vector<std::string> lines =
            after(std::string("os ") + c.os + "\ngate " + c.gate + "\nframes 2\n", "tap o_share\n");
        EXPECT_EQ(count_with(lines, R"("kind":"ujian")"), c.shown ? 1 : 0);
        EXPECT_EQ(ways_out(lines).size(), c.shown ? 0u : 1u);
    }
}

TEST(ParentalGate, EveryAddressAndTheSharedTextFollowTheOsKind) {
    struct Case {
        const char* kind;
        PerOs<std::string_view> address;  // what it opens, or for o_share the address it shares
    };
    const Case cases[] = {
        {"oedukasi", settings::per_os::education_app_url},
        {"object763", settings::per_os::education_app_url},
        {"object254", settings::per_os::songs_app_url},
        {"object355", settings::per_os::songs_app_url_alt},
        {"o_share", settings::per_os::share_url},
    };
    for (OsKind os : {OsKind::android, OsKind::ios, OsKind::other})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os_kind_name(os)) + " " + c.kind);
            std::string address(c.address[os]);
            EXPECT_EQ(
                address.rfind(os == OsKind::ios ? "https://apps.apple.com/app/id"
                                                : "https://play.google.com/store/apps/details?id=",
                              0),
                0u);
            std::vector<std::string> lines = after(
                "os " + std::string(os_kind_name(os)) + "\ngate on\nframes 2\ntap exitpromo\n",
                std::string("tap ") + c.kind + "\ngate pass\n");
            std::string expected = std::string_view(c.kind) == "o_share"
                                       ? R"({"event":"share","text":"Brisamo at )" + address + "\"}"
                                       : R"({"event":"open_url","url":")" + address + "\"}";
            EXPECT_EQ(ways_out(lines), std::vector<std::string>{expected});
        }
    EXPECT_EQ(outreach::share_text(OsKind::ios),
              "Brisamo at " + std::string(settings::share_url_ios));
}

TEST(ParentalGate, EveryAnswerHasTwoDigitsAndComesAsOften) {
    std::map<int, int> answers;
    std::set<std::pair<int, int>> pairs;
    for (std::uint64_t frame = 0; frame < 9 * 72; ++frame) {
        const outreach::GateQuestion q = outreach::gate_question(frame);
        SCOPED_TRACE(std::to_string(q.a) + " + " + std::to_string(q.b));
        ASSERT_TRUE(q.a >= 1 && q.a <= 9 && q.b >= 1 && q.b <= 9) << "a number word for each";
        ++answers[q.a + q.b];
        pairs.insert({q.a, q.b});
    }
    EXPECT_EQ(answers.begin()->first, 10);
    EXPECT_EQ(answers.rbegin()->first, 18);
    for (auto [answer, n] : answers) EXPECT_EQ(n, 72) << answer;
    EXPECT_EQ(pairs.size(), 45u) << "every pair of numbers 1 ... 9 that makes 10 ... 18";
}

// What the scripts do not reach: audio goes on across the gate, a room change while it shows
// takes it away with nothing opened, and one gate stands at a time.
TEST(ParentalGate, AudioGoesOnAndARoomChangeTakesTheGateAway) {
    AppRun app;
    app.runner->services().gate = true;
    app.tap("exitpromo");
    shell::play_once(app.scene(), "soundd4");
    app.tap("object254");
    ASSERT_EQ(app.count("ujian"), 1);
    app.runner->frames(10);
    ASSERT_EQ(app.voices(), 1);
    EXPECT_FALSE(app.audio().voices()[0].paused);

    app.scene().restart_room();  // as a room's end would, from outside any button
    app.runner->frame();
    EXPECT_EQ(app.count("ujian"), 0);
    EXPECT_EQ(app.scene().room(), "rm_awal1");
    EXPECT_EQ(app.voices(), 1) << "a room change stops no audio";
    app.runner->frames(200);
    EXPECT_TRUE(app.runner->services().opened_urls.empty());
    app.tap("o_biru");  // the new room's buttons act at once again
    EXPECT_EQ(app.scene().room(), "rm_awal");
}

}  // namespace
}  // namespace brisamo::testing
