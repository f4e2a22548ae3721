// The cost of one frame of the scene runtime with 60 live elements: a press phase with a press,
// every element's step, and drawing into the frame's draw list.
#include <benchmark/benchmark.h>

#include "backends/headless/headless.hpp"

namespace {

using namespace brisamo;

// Steps and presses add to this one count, which the benchmark reports at its end.
int steps = 0;
void on_step(Scene&, Element&) {
    ++steps;
}
void on_press(Scene&, Element&) {
    ++steps;
}

// Ten rows of six, spaced 90 across and 64 down so that the 80 x 60 images do not overlap. Odd
// ones are buttons: i = 7 falls in column 1, row 1, a button at (90, 64).
std::vector<Placement> sixty(Scene&) {
    std::vector<Placement> out;
    for (int i = 0; i < 60; ++i)
        out.push_back({i % 2 ? "button" : "picture", static_cast<double>(i % 6) * 90,
                       static_cast<double>(i / 6) * 64});
    return out;
}

void BM_FrameWith60Elements(benchmark::State& state) {
    media::ImageSet images;
    images.add({"box", 80, 60, 0, 0, 1});
    std::vector<Kind> kinds = {
        {.name = "button", .image = "box", .depth = -10, .on_step = on_step, .on_press = on_press},
        {.name = "picture", .image = "box", .depth = 100, .on_step = on_step},
    };
    headless::RunnerOptions options;
    // Nothing is read from the media directory; the one image both kinds name comes from the set
    // above.
    options.load_images = false;
    options.load_sounds = false;
    options.images = images;
    std::string error;
    auto runner = headless::Runner::create(kinds, {{"room", Rgb{}, sixty}}, options, error);
    if (!runner) {
        state.SkipWithError(error.c_str());
        return;
    }
    runner->start("room");
    FrameInput press;
    // The point (95, 70) lies within the button placed at (90, 64), and both events arrive in the
    // same frame.
    press.pointer = {{PointerEvent::Type::down, 95, 70}, {PointerEvent::Type::up, 95, 70}};
    for (auto _ : state) {
        // Driving the scene directly keeps the runner's audio work out of the timing.
        runner->scene().frame(press);
        benchmark::DoNotOptimize(runner->scene().draw_list().data());
    }
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_FrameWith60Elements);

}  // namespace

BENCHMARK_MAIN();
