// The headless backend's restart: an app made anew over loaded media (what the fuzzers do
// between inputs) behaves, traces and records exactly as a new runner does, whatever the
// previous app left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"

namespace brisamo::testing {
namespace {

std::unique_ptr<headless::Runner> new_app() {
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    EXPECT_TRUE(runner) << error;
    return runner;
}

void tap(headless::Runner& runner, std::string_view kind) {
    const std::optional<Point> at = runner.scene().press_centre(kind);
    ASSERT_TRUE(at) << "no live " << kind;
    runner.frame({{{PointerEvent::Type::down, at->x, at->y}}});
    runner.frame({{{PointerEvent::Type::up, at->x, at->y}}});
}

// A short visit: prayer 2's page, its narration for a second, and the exit room's share button;
// the trace lines it adds to `trace`, what sounds after a second, and the services' records.
std::vector<std::string> visit(headless::Runner& runner, std::vector<std::string>& trace) {
    runner.start(app::first_room);
    for (const char* kind : {"odoa", "ojd2"}) tap(runner, kind);
    runner.frames(60);
    for (const audio::VoiceInfo& v : runner.audio().voices())
        trace.push_back(v.sound + " at " + std::to_string(v.position));
    tap(runner, "object394");
    tap(runner, "exitawal");
    tap(runner, "exitpromo");
    tap(runner, "o_share");
    trace.push_back(std::to_string(runner.services().opened_urls.size()) + " opened, " +
                    std::to_string(runner.services().shared_texts.size()) + " shared, " +
                    std::to_string(runner.services().keep_awake_calls) + " keep-awake calls, " +
                    std::to_string(runner.scene().frame_number()) + " frames");
    return trace;
}

TEST(Headless, ARestartedAppIsANewApp) {
    std::vector<std::string> trace;
    auto record = [&trace](const std::string& line) { trace.push_back(line); };
    auto fresh = new_app();
    ASSERT_TRUE(fresh);
    fresh->set_trace(record);
    const std::vector<std::string> expected = visit(*fresh, trace);

    // An app that leaves everything behind: a song sounding, a narration's start offset moved,
    // addresses opened, a strange display and OS kind, the ads stand-in slowed and failing.
    auto used = new_app();
    ASSERT_TRUE(used);
    used->set_trace(record);
    used->start(app::first_room);
    for (const char* kind : {"osolawat", "j3sol"}) tap(*used, kind);
    used->frames(30);
    used->audio().set_position(used->audio().sound("soundd2"), 4.5);
    used->services().opened_urls.push_back("https://example.org/");
    used->services().metrics = {1, 1, 0};
    used->services().os = OsKind::ios;
    used->services().scripted_ads()->load_delay = 600;
    used->services().scripted_ads()->fail_loads = true;
    ASSERT_FALSE(used->audio().voices().empty());

    // Traced from here on, the restart itself included: the same lines as the new app's.
    trace.clear();
    used->restart();
    EXPECT_TRUE(used->audio().voices().empty());
    EXPECT_EQ(visit(*used, trace), expected);
}

// What start-up decodes ahead for the first frame: the images of the kinds the first room's
// layout places are exactly the images its first frame draws, in the order it first draws them.
TEST(Headless, TheFirstRoomsPlacedImagesAreWhatItsFirstFrameDraws) {
    auto runner = new_app();
    ASSERT_TRUE(runner);
    runner->start(app::first_room);
    runner->frame({});
    std::vector<int> drawn;
    for (const DrawCmd& cmd : runner->draw_list())
        if (const auto* image = std::get_if<DrawImage>(&cmd);
            image && std::find(drawn.begin(), drawn.end(), image->image) == drawn.end())
            drawn.push_back(image->image);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(runner->scene().placed_images(app::first_room), drawn);
}

}  // namespace
}  // namespace brisamo::testing
