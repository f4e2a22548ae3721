// The SDL front end (backends/sdl/front_end.hpp) in this process, on SDL's off-screen video
// with no audio device: the whole app started as the desktop starts it, SDL's own events
// handed to the front end, and frames run as the loops run them.
#include <SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "backends/sdl/front_end.hpp"
#include "backends/sdl/sdl_services.hpp"
#include "backends/sdl/start.hpp"
#include "engine/audio/engine.hpp"
#include "engine/scene/scene.hpp"
#include "shell/toolkit.hpp"
#include "standins/adservice/adservice.hpp"

namespace brisamo::sdl {
namespace {

// The system's video and D-Bus libraries that SDL loads at start-up keep a few allocations to
// the end of the process and are unloaded before the leak check can name them (the desktop
// program's tests run with the leak check off for the same reason): under the sanitizers the
// start-up's allocations are left out of it. Everything after start-up is checked.
#if defined(__SANITIZE_ADDRESS__)
using SystemAllocations = __lsan::ScopedDisabler;
#else
struct SystemAllocations {
    SystemAllocations() {}  // a scope, nothing more, where no sanitizer runs
};
#endif

double no_density(SDL_Window*) {
    return 0;
}

struct FrontEndRun {
    AppDefinition app = app::definition();
    audio::Engine engine;
    Started sdl;
    adservice::StandIn ads{[] { return DisplayMetrics{}; }};
    ClipboardShare share;
    SdlServices services{ads, share, app.openable_urls};
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SdlFrontEnd> front;

    FrontEndRun() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        std::string error;
        {
            SystemAllocations system;
            error = start_sdl(sdl);
            if (error.empty()) error = start_app(app, plan(), engine, sdl);
        }
        if (!error.empty()) {
            ADD_FAILURE() << error;
            return;
        }
        scene = std::make_unique<Scene>(services, engine, *sdl.images, app.kinds, app.rooms);
        front = std::make_unique<SdlFrontEnd>(sdl, *scene, share, services.view, no_density,
                                              std::nullopt);
        scene->start(app.first_room);
    }

    static StartPlan plan() {
        StartPlan plan;
        plan.media_dir = BRISAMO_MEDIA_DIR;
        plan.window_w = 405;
        plan.window_h = 720;
        return plan;
    }

    // SDL's mouse event at room position (x, y), as the window reports it.
    void mouse(Uint32 type, Point at) {
        int w = 0, h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(sdl.window, &w, &h);
        SDL_GetRendererOutputSize(sdl.sdl_renderer, &out_w, &out_h);
        const Fit& room = front->view().room;
        SDL_Event e{};
        e.button.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>((room.offset_x + at.x * room.scale) * w / out_w);
        e.button.y = static_cast<Sint32>((room.offset_y + at.y * room.scale) * h / out_h);
        front->handle(e);
    }
    // A quick click on `kind` within one turn of the loop, then `frames` frames as that turn
    // runs them.
    void click(const std::string& kind, int frames) {
        auto centre = scene->press_centre(kind);
        ASSERT_TRUE(centre) << "no " << kind << " to click";
        mouse(SDL_MOUSEBUTTONDOWN, *centre);
        mouse(SDL_MOUSEBUTTONUP, *centre);
        for (int i = 0; i < frames; ++i) front->frame(false);
    }
};

// A turn that gathered a click's down and up runs three frames late: the song page the click
// opens plays its song. (Had the front end given the down and the up to one frame, the player
// would open waiting for a press of play, with no voice sounding.)
TEST(SdlFrontEnd, AQuickClickInASlowTurnOpensASongPageThatPlays) {
    FrontEndRun run;
    ASSERT_TRUE(run.front);
    run.click("osolawat", 3);
    run.click(shell::family_name("j#sol", 5), 3);
    ASSERT_EQ(run.scene->count(shell::family_name("oPlayer_Minimalist#sol", 5)), 1)
        << "no song page";
    const std::vector<audio::VoiceInfo> voices = run.engine.voices();
    ASSERT_EQ(voices.size(), 1u) << "the song is not playing";
    EXPECT_FALSE(voices[0].paused) << "the song page opened silent";
    EXPECT_EQ(run.front->frames(), 6);
}

}  // namespace
}  // namespace brisamo::sdl
