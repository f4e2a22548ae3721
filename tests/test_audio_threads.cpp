// The engine with render() on a thread of its own, as the SDL backend's audio callback calls
// it, while the main thread starts, pauses, seeks and stops. Run this under ThreadSanitizer
// (a -fsanitize=thread build) to check that the two sides never race.
#include "tests/test_audio_fixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace brisamo::audio::testing {
namespace {

TEST(AudioThreads, MainThreadOperationsWhileTheDeviceRenders) {
    Engine engine(4);
    ASSERT_EQ(engine.add_sound("a", ogg(sweep(1.5)), "a.ogg"), "");
    ASSERT_EQ(engine.add_sound("b", ogg(tone(0.7, 660, 0.4)), "b.ogg"), "");
    const Handle sounds[] = {engine.sound("a"), engine.sound("b")};
    int events = 0;
    engine.set_listener([&](const Event&) { ++events; });

    std::atomic<bool> done{false};
    std::atomic<long> rendered{0};
    std::atomic<bool> out_of_range{false};
    std::thread device([&] {
        std::vector<float> out(2 * 256);
        while (!done.load()) {
            engine.render(out.data(), 256);
            for (float x : out)
                if (!(std::abs(x) <= 1.0f)) out_of_range = true;
            rendered.fetch_add(256);
            std::this_thread::yield();
        }
    });

    std::mt19937 random(42);
    std::vector<Handle> mine;
    int operations = 0;  // each one traced
    bool position_out_of_range = false;
    auto any = [&] { return mine[random() % mine.size()]; };
    for (int i = 0; i < 3000; ++i) {
        const Handle s = sounds[random() % 2];
        const auto pick = random() % 8;
        if (pick == 7 || (pick >= 1 && pick <= 4 && mine.empty())) {
            engine.pump();
        } else {
            ++operations;
            switch (pick) {
            case 0: mine.push_back(engine.start(s, static_cast<int>(random() % 11), random() % 2 == 0)); break;
            case 1: engine.pause(any()); break;
            case 2: engine.resume(any()); break;
            case 3: engine.set_position(any(), static_cast<double>(random() % 2000) / 1000.0); break;
            case 4: engine.stop(any()); break;
            case 5: engine.set_position(s, static_cast<double>(random() % 1000) / 1000.0); break;
            default: engine.stop_all(); break;
            }
        }
        for (const VoiceInfo& v : engine.voices())
            if (!(v.position >= 0 && v.position < engine.length(engine.sound(v.sound))))
                position_out_of_range = true;
        if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    device.join();
    EXPECT_FALSE(out_of_range.load());
    EXPECT_FALSE(position_out_of_range);
    EXPECT_GT(rendered.load(), 0);
    EXPECT_GE(events, operations);
}

}  // namespace
}  // namespace brisamo::audio::testing
