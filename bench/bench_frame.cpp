// One frame of the real app with the real media on the headless backend, on each of its busiest
// screens, settled and untouched: the scene's three phases, the audio pump (decoding ahead) and
// the mixer's 1/60 s, as Runner::frame runs them. The scene's phases alone are measured as well,
// so the audio's share shows. A short phone's display (720 x 1280 at 320 dpi).
//   bench_frame [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "platform/headless/headless.hpp"
#include "songs/player.hpp"

namespace {

using namespace brisamo;

struct Screen {
    const char* name;
    std::vector<std::string_view> taps;  // the kinds tapped from the home screen to reach it
    bool loop_song = false;              // the player's loop button on, so the song plays on
};

// The home screen; the song list (19 titles, the badge, the list's buttons); a song page with
// its art, decorations, buttons and the player (bar, two time labels, three images, engine
// queries every frame) while its song plays, looped so that it plays however long the benchmark
// runs; a prayer page after its narration.
const Screen screens[] = {
    {"home", {}},
    {"song_list", {"osolawat"}},
    {"song_page_playing", {"osolawat", "j1sol"}, true},
    {"song_page_19_playing", {"osolawat", "j19sol"}, true},
    {"prayer_page", {"odoa", "ojd1"}},
};

void tap_at(headless::Runner& runner, double x, double y) {
    runner.frame(FrameInput{{{PointerEvent::Type::down, x, y}}, false});
    runner.frame(FrameInput{{{PointerEvent::Type::up, x, y}}, false});
}

void tap(headless::Runner& runner, std::string_view kind) {
    const Element* element = runner.scene().first(kind);
    if (!element) return;
    auto area = runner.scene().press_area(*element);
    if (!area) return;
    tap_at(runner, (area->left + area->right) / 2, (area->top + area->bottom) / 2);
}

const songs::PlayerFields* player(headless::Runner& runner) {
    for (const Element* e : runner.scene().live())
        if (const auto* f = e->get<songs::PlayerFields>()) return f;
    return nullptr;
}

// The app on `screen`, settled for two seconds; nullptr with the reason set on failure.
std::unique_ptr<headless::Runner> settled(const Screen& screen, benchmark::State& state) {
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (!runner) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    runner->services().metrics = DisplayMetrics{720, 1280, 320};
    runner->start(app::first_room);
    for (std::string_view kind : screen.taps) {
        if (!runner->scene().first(kind)) {
            state.SkipWithError(("no " + std::string(kind) + " on the way to " + screen.name).c_str());
            return nullptr;
        }
        tap(*runner, kind);
    }
    if (screen.loop_song) {
        const songs::PlayerFields* f = player(*runner);
        if (!f) {
            state.SkipWithError((std::string("no player on ") + screen.name).c_str());
            return nullptr;
        }
        tap_at(*runner, f->x_btn_loop, f->y_btn_loop);
        if (!player(*runner)->loop) {
            state.SkipWithError((std::string("the loop button did not turn on, ") + screen.name).c_str());
            return nullptr;
        }
    }
    runner->frames(120);
    return runner;
}

void describe(benchmark::State& state, headless::Runner& runner) {
    state.counters["elements"] = static_cast<double>(runner.scene().live().size());
    state.counters["draw_cmds"] = static_cast<double>(runner.scene().draw_list().size());
    state.counters["voices"] = static_cast<double>(runner.audio().voices().size());
}

// The whole headless frame: scene, pump, mix.
void BM_Frame(benchmark::State& state, const Screen& screen) {
    auto runner = settled(screen, state);
    if (!runner) return;
    const FrameInput untouched;
    for (auto _ : state) {
        runner->frame(untouched);
        benchmark::DoNotOptimize(runner->last_frame_audio().data());
    }
    describe(state, *runner);
}

// The scene's phases alone; the pump and the mixer run outside the timing so that the song
// plays on as it does in the app.
void BM_SceneOnly(benchmark::State& state, const Screen& screen) {
    auto runner = settled(screen, state);
    if (!runner) return;
    const FrameInput untouched;
    std::vector<float> out(2 * headless::Runner::samples_per_frame);
    for (auto _ : state) {
        runner->scene().frame(untouched);
        benchmark::DoNotOptimize(runner->scene().draw_list().data());
        state.PauseTiming();
        runner->audio().pump();
        runner->audio().render(out.data(), headless::Runner::samples_per_frame);
        state.ResumeTiming();
    }
    describe(state, *runner);
}

int register_all() {
    for (const Screen& screen : screens) {
        benchmark::RegisterBenchmark((std::string("BM_Frame/") + screen.name).c_str(), BM_Frame, screen)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_SceneOnly/") + screen.name).c_str(),
                                     BM_SceneOnly, screen)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
