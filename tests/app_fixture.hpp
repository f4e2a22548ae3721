// The real app on the headless backend with the real media, for tests that walk its screens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "engine/audio/engine.hpp"

namespace brisamo::testing {

inline constexpr DisplayMetrics short_phone{720, 1280, 320};  // 640 dp high
inline constexpr DisplayMetrics tall_phone{1080, 2400, 420};  // 914 dp high

// The real app on `media`, started in its first room (nothing, after a failure of the test):
// `keep_audio` keeps every mixed sample; `display` replaces the headless backend's own; `trace`
// receives the trace from the start.
inline std::unique_ptr<headless::Runner> start_app(
    const std::filesystem::path& media = BRISAMO_MEDIA_DIR, bool keep_audio = false,
    std::optional<DisplayMetrics> display = std::nullopt, headless::TraceSink trace = {}) {
    headless::RunnerOptions options;
    options.media_dir = media;
    options.keep_audio = keep_audio;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (!runner) {
        ADD_FAILURE() << error;
        return runner;
    }
    if (display) runner->services().metrics = *display;
    if (trace) runner->set_trace(std::move(trace));
    runner->start(app::first_room);
    return runner;
}

// Down at room position (x, y), then up in the next frame.
inline void tap_at(headless::Runner& runner, double x, double y) {
    runner.frame(FrameInput{{{PointerEvent::Type::down, x, y}}, false});
    runner.frame(FrameInput{{{PointerEvent::Type::up, x, y}}, false});
}

struct AppRun {
    std::vector<std::string> trace;  // before the runner, which writes to it from its start
    std::unique_ptr<headless::Runner> runner;

    explicit AppRun(DisplayMetrics display = short_phone, bool keep_audio = false)
        : runner(start_app(BRISAMO_MEDIA_DIR, keep_audio, display,
                           [this](const std::string& line) { trace.push_back(line); })) {}

    Scene& scene() { return runner->scene(); }
    audio::Engine& audio() { return runner->audio(); }

    // Down at the centre of the first live element of `kind`, then up in the next frame.
    void tap(std::string_view kind) {
        auto centre = scene().press_centre(kind);
        ASSERT_TRUE(centre) << "no live " << kind << " with a press area";
        tap_at(centre->x, centre->y);
    }
    void tap_at(double x, double y) { testing::tap_at(*runner, x, y); }
    void back() { runner->frame(FrameInput{{}, true}); }
    int count(std::string_view kind) { return scene().count(kind); }
    int voices() { return static_cast<int>(audio().voices().size()); }
    // The images the last frame drew, in the order drawn (each over the ones before it).
    struct Drawn {
        std::string image;
        int frame;
        double x, y;
    };
    std::vector<Drawn> drawn() {
        std::vector<Drawn> out;
        for (const DrawCmd& cmd : scene().draw_list())
            if (const auto* image = std::get_if<DrawImage>(&cmd))
                out.push_back(
                    {runner->images().at(image->image).name, image->frame, image->x, image->y});
        return out;
    }
    // The first drawn image named `image`, or nothing.
    std::optional<Drawn> drawn(std::string_view image) {
        for (Drawn& d : drawn())
            if (d.image == image) return d;
        return std::nullopt;
    }
    // Where in the last frame's drawing order the first image named `image` came; -1 if none.
    int draw_index(std::string_view image) {
        std::vector<Drawn> all = drawn();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].image == image) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> trace_with(std::string_view needle) const {
        std::vector<std::string> out;
        for (const std::string& line : trace)
            if (line.find(needle) != std::string::npos) out.push_back(line);
        return out;
    }
};

}  // namespace brisamo::testing
