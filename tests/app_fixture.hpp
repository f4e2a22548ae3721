// The real app on the headless backend with the real media, for tests that walk its screens.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/audio/engine.hpp"
#include "backends/headless/headless.hpp"

namespace brisamo::testing {

inline constexpr DisplayMetrics short_phone{720, 1280, 320};   // 640 dp high
inline constexpr DisplayMetrics tall_phone{1080, 2400, 420};   // 914 dp high

struct AppRun {
    std::unique_ptr<headless::Runner> runner;
    std::vector<std::string> trace;

    explicit AppRun(DisplayMetrics display = short_phone, bool keep_audio = false) {
        headless::RunnerOptions options;
        options.media_dir = BRISAMO_MEDIA_DIR;
        options.keep_audio = keep_audio;
        std::string error;
        runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
        if (!runner) {
            ADD_FAILURE() << error;
            return;
        }
        runner->services().metrics = display;
        runner->set_trace([this](const std::string& line) { trace.push_back(line); });
        runner->start(app::first_room);
    }

    Scene& scene() { return runner->scene(); }
    audio::Engine& audio() { return runner->audio(); }

    // Down at the centre of the first live element of `kind`, then up in the next frame.
    void tap(std::string_view kind) {
        auto centre = scene().press_centre(kind);
        ASSERT_TRUE(centre) << "no live " << kind << " with a press area";
        tap_at(centre->x, centre->y);
    }
    void tap_at(double x, double y) {
        runner->frame(FrameInput{{{PointerEvent::Type::down, x, y}}, false});
        runner->frame(FrameInput{{{PointerEvent::Type::up, x, y}}, false});
    }
    void back() { runner->frame(FrameInput{{}, true}); }
    int count(std::string_view kind) { return scene().count(kind); }
    int voices() { return static_cast<int>(audio().voices().size()); }
    std::vector<std::string> trace_with(std::string_view needle) const {
        std::vector<std::string> out;
        for (const std::string& line : trace)
            if (line.find(needle) != std::string::npos) out.push_back(line);
        return out;
    }
};

}  // namespace brisamo::testing
