// The store link buttons and the share button in the real app: every press opens its page or
// shares the text again and changes nothing else; the back key ends the app where `oedukasi`
// stands; the share button goes with the first clear of hapus_objek, the store links stay.
#include <gtest/gtest.h>

#include "brisamo_settings.hpp"
#include "outreach/outreach.hpp"
#include "shell/toolkit.hpp"
#include "tests/app_fixture.hpp"

namespace brisamo::testing {
namespace {

// What the app is, apart from what the outreach buttons hand to the device.
struct AppState {
    std::string room;
    std::vector<std::uint64_t> elements;
    int voices = 0;
    bool ended = false;
    std::vector<std::string> ads_calls;
    friend bool operator==(const AppState&, const AppState&) = default;
};

AppState state_of(AppRun& app) {
    AppState state{app.scene().room(),
                   {},
                   app.voices(),
                   app.scene().ended(),
                   app.runner->services().scripted_ads()->calls};
    for (const Element* e : app.scene().live()) state.elements.push_back(e->id);
    return state;
}

// The exit room holds all five buttons.
void enter_exit_room(AppRun& app) {
    app.tap("exitpromo");
    ASSERT_EQ(app.scene().room(), "rm_awal1");
}

TEST(Outreach, StoreLinksOpenTheirPageOnEveryPressAndChangeNothingElse) {
    struct Case {
        const char* kind;
        std::string_view url;
    };
    const Case cases[] = {
        {"oedukasi", settings::education_app_url},
        {"object763", settings::education_app_url},
        {"object254", settings::songs_app_url},
        {"object355", settings::songs_app_url_alt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AppRun app;
        enter_exit_room(app);
        shell::play_once(app.scene(), "soundd4");
        AppState before = state_of(app);
        app.tap(c.kind);
        app.tap(c.kind);
        std::vector<std::string> opened(2, std::string(c.url));
        EXPECT_EQ(app.runner->services().opened_urls, opened);
        EXPECT_TRUE(app.runner->services().shared_texts.empty());
        EXPECT_EQ(state_of(app), before);
        EXPECT_FALSE(app.audio().voices().empty() || app.audio().voices()[0].paused);
    }
}

TEST(Outreach, ShareButtonSharesExactlyItsText) {
    for (const char* room : {"rm_awal", "rm_awal1"}) {  // both rooms place it
        SCOPED_TRACE(room);
        AppRun app;
        if (std::string_view(room) == "rm_awal1") enter_exit_room(app);
        AppState before = state_of(app);
        app.tap("o_share");
        app.tap("o_share");
        const std::string text = "Brisamo at " + std::string(settings::share_url);
        EXPECT_EQ(app.runner->services().shared_texts, std::vector<std::string>(2, text));
        EXPECT_EQ(outreach::share_text(), text);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(text.back(), ' ');
        EXPECT_TRUE(app.runner->services().opened_urls.empty());
        EXPECT_EQ(state_of(app), before);
    }
}

TEST(Outreach, BackKeyEndsTheAppWhileOedukasiStands) {
    AppRun home;
    home.back();  // the home room holds neither oedukasi nor o_mainsol
    EXPECT_FALSE(home.scene().ended());

    AppRun app;
    enter_exit_room(app);
    shell::hapus_objek(app.scene());  // whatever screen the room shows
    shell::hapus(app.scene());
    ASSERT_EQ(app.count("oedukasi"), 1);
    app.runner->frame();
    EXPECT_FALSE(app.scene().ended());
    app.back();
    EXPECT_TRUE(app.scene().ended()) << "on the frame the key went down";
}

TEST(Outreach, ShareButtonGoesWithHapusObjekStoreLinksStay) {
    AppRun app;
    enter_exit_room(app);
    shell::hapus_objek(app.scene());
    EXPECT_EQ(app.count("o_share"), 0);
    for (const char* kind : {"oedukasi", "object763", "object254", "object355"})
        EXPECT_EQ(app.count(kind), 1) << kind;
    app.runner->frames(2);
    EXPECT_EQ(app.count("o_share"), 0) << "nothing brings it back within the room";
    app.tap("o_biru");  // hapus_objek left the coloured button: home, then back again
    app.tap("exitpromo");
    EXPECT_EQ(app.count("o_share"), 1) << "back with a new start of its room";
}

}  // namespace
}  // namespace brisamo::testing
