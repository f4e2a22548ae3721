// The engine with render() on a thread of its own, as the SDL backend's audio callback calls
// it, while the main thread starts, pauses, seeks and stops. Run this under ThreadSanitizer
// (a -fsanitize=thread build) to check that the two sides never race.
//
// The device thread keeps a device's pace: one buffer per buffer's worth of time on its own
// clock, whatever the main thread does, and never a burst to catch up when it falls behind.
// A thread rendering in a tight loop would hold the engine's lock far more often than any
// device does.
#include "tests/test_audio_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

    constexpr int buffer = 256;  // frames per callback: 5.3 ms at 48 kHz
    constexpr auto period = std::chrono::microseconds(1'000'000 * buffer / Engine::sample_rate);
    std::atomic<bool> done{false};
    std::atomic<long> callbacks{0};
    std::atomic<bool> out_of_range{false};
    std::thread device([&] {
        std::vector<float> out(2 * buffer);
        auto next = std::chrono::steady_clock::now();
        while (!done.load()) {
            engine.render(out.data(), buffer);
            for (float x : out)
                if (!(std::abs(x) <= 1.0f)) out_of_range = true;
            callbacks.fetch_add(1);
            next = std::max(next + period, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(next);
        }
    });

    // 3000 operations at least, and on until the device has called back 64 times (a third of
    // a second) while they ran, however fast or slow this machine runs them.
    std::mt19937 random(42);
    std::vector<Handle> mine;
    int operations = 0;  // each one traced
    bool position_out_of_range = false;
    auto any = [&] { return mine[random() % mine.size()]; };
    const long callbacks_before = callbacks.load();
    for (int i = 0; i < 3000 || callbacks.load() - callbacks_before < 64; ++i) {
        const Handle s = sounds[random() % 2];
        const auto pick = random() % 8;
        if (pick == 7 || (pick >= 1 && pick <= 4 && mine.empty())) {
            engine.pump();
        } else {
            ++operations;
            // Every draw in a statement of its own: the order in which a call's arguments are
            // evaluated is unspecified (GCC: right to left on x86-64, left to right on arm64).
            switch (pick) {
                case 0: {
                    const bool looped = random() % 2 == 0;
                    const int priority = static_cast<int>(random() % 11);
                    mine.push_back(engine.start(s, priority, looped));
                    break;
                }
                case 1:
                    engine.pause(any());
                    break;
                case 2:
                    engine.resume(any());
                    break;
                case 3: {
                    const double at = static_cast<double>(random() % 2000) / 1000.0;
                    engine.set_position(any(), at);
                    break;
                }
                case 4:
                    engine.stop(any());
                    break;
                case 5:
                    engine.set_position(s, static_cast<double>(random() % 1000) / 1000.0);
                    break;
                default:
                    engine.stop_all();
                    break;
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
    EXPECT_GE(callbacks.load() - callbacks_before, 64);
    EXPECT_GE(events, operations);
}

}  // namespace
}  // namespace brisamo::audio::testing
