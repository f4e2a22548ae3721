// The parental gate in the real app, driven through the simulator's scripts: nothing leaves the
// app until the gate is passed; a passed gate does exactly what the press does with the gate
// off; a failed or dismissed gate, and every press while it shows, does nothing else; the gate
// follows the OS kind's setting; the addresses follow the OS kind.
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

bool has(const std::string& line, std::string_view what) { return line.find(what) != std::string::npos; }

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
        if (!gate && (has(line, "room_") || has(line, "app_end") || has(line, R"("event":"create")") ||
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
    {"oedukasi", "tap exitpromo\n"}, {"object763", "tap exitpromo\n"},
    {"object254", "tap exitpromo\n"}, {"object355", "tap exitpromo\n"},
    {"o_share", "tap exitpromo\n"},  {"o_share", ""},  // the exit room's and the home room's
};
const char* const os_kinds[] = {"android", "ios", "other"};

std::string prefix(const char* os, const char* gate, const Button& b) {
    return std::string("os ") + os + "\ngate " + gate + "\nframes 30\n" + b.enter;
}

TEST(ParentalGate, NothingLeavesUntilPassedAndAPassDoesWhatThePressDoesWithoutIt) {
    for (const char* os : os_kinds)
        for (const Button& b : buttons) {
            SCOPED_TRACE(std::string(os) + " " + b.kind + (*b.enter ? " in the exit room" : " at home"));
            const std::string tap = std::string("tap ") + b.kind + "\n";
            std::vector<std::string> without = after(prefix(os, "off", b), tap);
            ASSERT_EQ(ways_out(without).size(), 1u) << "with the gate off the press acts at once";

            // The press shows the gate and nothing else happens, however long it waits.
            std::vector<std::string> shown = after(prefix(os, "on", b), tap + "seconds 30\n");
            EXPECT_TRUE(ways_out(shown).empty());
            EXPECT_TRUE(app_changes(shown).empty());
            EXPECT_EQ(count_with(shown, R"("event":"create","kind":"ujian")"), 1);

            // Passed, it does exactly what the press did without it, once, and goes.
            std::vector<std::string> passed = after(prefix(os, "on", b), tap + "seconds 3\ngate pass\nseconds 1\n");
            EXPECT_EQ(ways_out(passed), ways_out(without));
            EXPECT_TRUE(app_changes(passed).empty());
            EXPECT_EQ(count_with(passed, R"("event":"destroy","kind":"ujian")"), 1);
        }
}

TEST(ParentalGate, FailedDismissedOrPressedAroundItDoesNothingElse) {
    struct Case {
        const char* what;
        const char* script;  // after the gate opened over the exit room
        bool gate_stays;
    };
    const Case cases[] = {
        {"a wrong number held to the end", "gate fail\n", false},
        {"the close button", "gate close\n", false},
        {"the back key, where oedukasi would end the app", "back\nframes 1\n", false},
        {"a tap on every button beneath, and on the margins",
         "tap oedukasi\ntap object763\ntap object254\ntap object355\ntap o_share\ntap exitgame\n"
         "tap o_biru\ndown -20 300\nup -20 300\nframes 1\ndown 270 700\nup 270 700\nframes 1\n",
         true},
        {"quick taps on every number", "", true},  // filled in below
        {"the right number let go too soon", "", true},
        {"the right number, the finger sliding off it", "", true},
    };
    const Button exit_share{"o_share", "tap exitpromo\n"};
    const std::string open = prefix("ios", "on", exit_share) + "tap oedukasi\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = c.script;
        // The numbers' places, as the gate opened by this script has them.
        AppRun probe;
        probe.runner->services().os = OsKind::ios;
        probe.runner->frames(30);
        probe.tap("exitpromo");
        probe.tap("oedukasi");
        auto view = outreach::gate_view(probe.scene());
        ASSERT_TRUE(view);
        auto centre = [](const media::Box& box) {
            return std::to_string((box.left + box.right) / 2) + " " + std::to_string((box.top + box.bottom) / 2);
        };
        const std::string right = centre(view->choices[static_cast<std::size_t>(view->right)]);
        if (std::string_view(c.what) == "quick taps on every number")
            for (const media::Box& box : view->choices)
                script += "down " + centre(box) + "\nframes 2\nup " + centre(box) + "\nframes 1\n";
        if (std::string_view(c.what) == "the right number let go too soon")
            script = "down " + right + "\nframes " + std::to_string(outreach::gate_hold_frames - 1) +
                     "\nup " + right + "\nframes " + std::to_string(frames_per_second) + "\n";
        if (std::string_view(c.what) == "the right number, the finger sliding off it")
            script = "down " + right + "\nframes " + std::to_string(frames_per_second) +
                     "\nmove 270 560\nframes 100\nup 270 560\nframes " + std::to_string(frames_per_second) + "\n";

        std::vector<std::string> lines = after(open, script + "seconds 5\n");
        EXPECT_TRUE(ways_out(lines).empty());
        EXPECT_TRUE(app_changes(lines).empty());
        EXPECT_EQ(count_with(lines, R"("event":"destroy","kind":"ujian")"), c.gate_stays ? 0 : 1);
        if (!c.gate_stays) {
            // The exit room is as it was: its back key ends the app again, a press acts again.
            std::vector<std::string> later = after(open + script, "back\nframes 1\n");
            EXPECT_EQ(count_with(later, "app_end"), 1);
        }
    }
}

TEST(ParentalGate, OnByDefaultOnIosOnlyAndSwitchedByTheSimulator) {
    struct Case {
        const char* os;
        const char* gate;
        bool shown;
    };
    const Case cases[] = {
        {"android", "setting", settings::parental_gate},  {"ios", "setting", settings::parental_gate_ios},
        {"other", "setting", settings::parental_gate_other}, {"android", "on", true},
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
            EXPECT_EQ(address.rfind(os == OsKind::ios ? "https://apps.apple.com/app/id"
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
    EXPECT_EQ(outreach::share_text(OsKind::ios), "Brisamo at " + std::string(settings::share_url_ios));
}

TEST(ParentalGate, EverySumHasItsAnswerOnceAmongSixAndTheAnswersPlacesVary) {
    std::array<int, outreach::gate_choice_count> places{};
    for (const outreach::GateQuestion& q : outreach::gate_questions) {
        SCOPED_TRACE(std::to_string(q.a) + " + " + std::to_string(q.b));
        EXPECT_TRUE(q.a >= 1 && q.a <= 9 && q.b >= 1 && q.b <= 9) << "a number word for each";
        std::set<int> distinct(q.choices.begin(), q.choices.end());
        EXPECT_EQ(distinct.size(), q.choices.size());
        EXPECT_EQ(std::count(q.choices.begin(), q.choices.end(), q.a + q.b), 1);
        for (std::size_t i = 0; i < q.choices.size(); ++i) {
            EXPECT_TRUE(q.choices[i] >= 0 && q.choices[i] <= 18) << "a numeral for each";
            if (q.choices[i] == q.a + q.b) ++places[i];
        }
    }
    for (int n : places) EXPECT_EQ(n, 2) << "the right number stands at every place twice";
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
