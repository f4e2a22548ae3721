// One frame of the real app with the real media on the headless backend, on each of its busiest
// screens, settled and untouched: the scene's three phases, the audio pump (decoding ahead) and
// the mixer's 1/60 s, as Runner::frame runs them. The scene's phases alone are measured as well,
// so the audio's share shows. A short phone's display (720 x 1280 at 320 dpi).
//   bench_frame [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "engine/audio/vorbis_stream.hpp"
#include "shell/toolkit.hpp"
#include "songs/player.hpp"

namespace {

using namespace brisamo;

struct Screen {
    std::string name;
    std::vector<std::string> taps;  // the kinds tapped from the home screen to reach it
    bool loop_song = false;         // the player's loop button on, so the song plays on
};

// The home screen; the song list (19 titles, the badge, the list's buttons); a prayer page after
// its narration; and every song page with its art, decorations, buttons and the player (bar, two
// time labels, three images, engine queries every frame) while its song plays, looped so that it
// plays however long the benchmark runs. Songs differ in what their decoding costs, so each
// song's page is a screen of its own.
std::vector<Screen> all_screens() {
    std::vector<Screen> out = {
        {"home", {}},
        {"song_list", {"osolawat"}},
        {"prayer_page", {"odoa", "ojd1"}},
    };
    for (int n = 1; n <= shell::song_count; ++n)
        out.push_back(
            {"song_page_" + std::to_string(n), {"osolawat", shell::family_name("j#sol", n)}, true});
    return out;
}

void tap_at(headless::Runner& runner, double x, double y) {
    runner.frame(FrameInput{{{PointerEvent::Type::down, x, y}}, false});
    runner.frame(FrameInput{{{PointerEvent::Type::up, x, y}}, false});
}

void tap(headless::Runner& runner, std::string_view kind) {
    if (auto centre = runner.scene().press_centre(kind)) tap_at(runner, centre->x, centre->y);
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
    for (const std::string& kind : screen.taps) {
        if (!runner->scene().first(kind)) {
            state.SkipWithError(("no " + kind + " on the way to " + screen.name).c_str());
            return nullptr;
        }
        tap(*runner, kind);
    }
    if (screen.loop_song) {
        const songs::PlayerFields* f = player(*runner);
        if (!f) {
            state.SkipWithError(("no player on " + screen.name).c_str());
            return nullptr;
        }
        tap_at(*runner, f->x_btn_loop, f->y_btn_loop);
        if (!player(*runner)->loop) {
            state.SkipWithError(("the loop button did not turn on, " + screen.name).c_str());
            return nullptr;
        }
    }
    runner->frames(120);
    return runner;
}

// The screen's art as the desktop renderer holds it: every image the frame draws, decoded from
// its 2x PNG (two pixels per room unit, all frames of the strip) into 4 bytes a pixel.
double decoded_art_mib(headless::Runner& runner) {
    std::vector<int> seen;
    double bytes = 0;
    for (const DrawCmd& cmd : runner.scene().draw_list()) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 ||
            std::find(seen.begin(), seen.end(), image->image) != seen.end())
            continue;
        seen.push_back(image->image);
        const media::Image& meta = runner.images().at(image->image);
        bytes += 2.0 * meta.width * meta.frames * 2.0 * meta.height * 4;
    }
    return bytes / (1024 * 1024);
}

void describe(benchmark::State& state, headless::Runner& runner) {
    state.counters["decoded_art_MiB"] = decoded_art_mib(runner);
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

// What the bare program does for audio each frame: 1/60 s of a song decoded by libvorbisfile,
// from the same file, to stereo float. The floor under a song page's whole frame.
void BM_DecodeSongOneFrame(benchmark::State& state, int n) {
    const std::string path =
        std::string(BRISAMO_MEDIA_DIR) + "/snd/lagu" + std::to_string(n) + ".ogg";
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    audio::VorbisReader reader;
    if (!reader.open(bytes)) {
        state.SkipWithError((path + " does not open").c_str());
        return;
    }
    std::vector<float> out(2 * headless::Runner::samples_per_frame);
    for (auto _ : state) {
        long left = headless::Runner::samples_per_frame;
        while (left > 0) {
            long got = reader.read_stereo(out.data(), left);
            if (got <= 0) {
                reader.seek(0);
                continue;
            }
            left -= got;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

int register_all() {
    for (const Screen& screen : all_screens()) {
        benchmark::RegisterBenchmark(("BM_Frame/" + screen.name).c_str(), BM_Frame, screen)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_SceneOnly/" + screen.name).c_str(), BM_SceneOnly, screen)
            ->Unit(benchmark::kMicrosecond);
    }
    for (int n = 1; n <= shell::song_count; ++n)
        benchmark::RegisterBenchmark(("BM_DecodeSongOneFrame/" + std::to_string(n)).c_str(),
                                     BM_DecodeSongOneFrame, n)
            ->Unit(benchmark::kMicrosecond);
    return 0;
}
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
