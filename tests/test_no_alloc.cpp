// The frame loop and the mixer do not touch the heap once a screen has settled: an allocation
// per frame is what makes frame times jitter on a phone. Every form of the global operator new
// and operator delete is replaced here and counts while a test has armed the counter; all test
// files link into one program, so the counter stays inert unless armed (`Counting`).
//
// What it cannot see: allocations by C libraries through malloc (libvorbis, SDL), which do not
// pass through operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "backends/headless/headless.hpp"
#include "engine/audio/engine.hpp"

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (armed.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    return p;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment = 0) {
    void* p = allocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

// Counts the allocations made while it lives.
struct Counting {
    Counting() {
        allocations = 0;
        armed = true;
    }
    ~Counting() { armed = false; }
    long count() const { return allocations.load(); }
};

}  // namespace

// Every replaceable form. The deletes go to free(), which also takes posix_memalign's blocks.
void* operator new(std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new[](std::size_t n) {
    return allocate_or_throw(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocate_or_throw(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace brisamo {
namespace {

// Where each allocation of the counter's own test goes before it is freed. A new-expression
// whose block never leaves the function may be removed with its delete (C++14 allows it, and
// Clang does so for most forms at -O2, even with operator new replaced); a block whose address
// is written to a volatile object is seen, so the call stays.
void* volatile escaped = nullptr;

template <class T>
T* escape(T* p) {
    escaped = p;
    return p;
}

// The counter itself: a replacement the linker did not take, or a form left out, would let
// every test below pass on a loop that allocates.
TEST(NoAlloc, CounterSeesEveryFormOfNewAndOnlyWhileArmed) {
    struct alignas(64) Wide {
        char bytes[64];
    };
    const std::vector<std::pair<const char*, std::function<void()>>> forms = {
        {"new", [] { delete escape(new int(1)); }},
        {"new[]", [] { delete[] escape(new int[3]); }},
        {"nothrow new", [] { delete escape(new (std::nothrow) int(1)); }},
        {"nothrow new[]", [] { delete[] escape(new (std::nothrow) int[3]); }},
        {"aligned new", [] { delete escape(new Wide); }},
        {"aligned new[]", [] { delete[] escape(new Wide[2]); }},
        {"aligned nothrow new", [] { delete escape(new (std::nothrow) Wide); }},
        {"std::string",
         [] {
             std::string s(100, 'x');
             escape(s.data());
         }},
        {"std::vector",
         [] {
             std::vector<double> v(10);
             escape(v.data());
         }},
    };
    for (const auto& [name, make] : forms) {
        long counted = 0;
        {
            Counting counting;
            make();
            counted = counting.count();
        }
        EXPECT_EQ(counted, 1) << name;
    }
    const long before = allocations.load();
    delete escape(new int(2));
    EXPECT_EQ(allocations.load(), before) << "counted while not armed";
}

// The real app on the headless backend, with the real media and no trace (tracing is a test
// tool that builds a line per event).
std::unique_ptr<headless::Runner> real_app() {
    headless::RunnerOptions options;
    options.media_dir = BRISAMO_MEDIA_DIR;
    std::string error;
    auto runner = headless::Runner::create(app::kinds(), app::rooms(), options, error);
    if (!runner) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    runner->services().metrics = DisplayMetrics{720, 1280, 320};
    runner->start(app::first_room);
    return runner;
}

void tap(headless::Runner& runner, std::string_view kind) {
    auto centre = runner.scene().press_centre(kind);
    ASSERT_TRUE(centre) << "no live " << kind << " with a press area";
    runner.frame(FrameInput{{{PointerEvent::Type::down, centre->x, centre->y}}, false});
    runner.frame(FrameInput{{{PointerEvent::Type::up, centre->x, centre->y}}, false});
}

// A steady state: reached by taps, settled for two seconds (the engine's rings, the draw list's
// capacity), then 600 untouched frames of the whole frame (scene, audio pump, mixing) counted.
struct Settled {
    const char* screen;
    std::vector<std::string_view> taps;
    bool song_plays;
    bool paused = false;  // then the player's play button is pressed too: the song pauses
};

// Presses the song player's play button, where its fields say it is.
void press_play(headless::Runner& runner) {
    const Element* player = nullptr;
    for (const Element* e : runner.scene().live())
        if (e->kind->name.rfind("oPlayer_Minimalist", 0) == 0) player = e;
    ASSERT_NE(player, nullptr);
    double x = 0, y = 0;
    for (const auto& [name, value] : player->fields->inspect()) {
        if (name == "x_btn_play") x = std::stod(value);
        if (name == "y_btn_play") y = std::stod(value);
    }
    runner.frame(FrameInput{{{PointerEvent::Type::down, x, y}}, false});
    runner.frame(FrameInput{{{PointerEvent::Type::up, x, y}}, false});
}

void expect_no_allocation(const Settled& c) {
    SCOPED_TRACE(c.screen);
    auto runner = real_app();
    ASSERT_TRUE(runner);
    for (std::string_view kind : c.taps) tap(*runner, kind);
    if (c.paused) press_play(*runner);
    runner->frames(120);
    ASSERT_EQ(!runner->audio().voices().empty(), c.song_plays || c.paused);
    const double position = c.song_plays || c.paused ? runner->audio().voices()[0].position : 0;

    long counted = 0;
    {
        Counting counting;
        for (int i = 0; i < 600; ++i) runner->frame(FrameInput{});
        counted = counting.count();
    }
    EXPECT_EQ(counted, 0);
    ASSERT_FALSE(runner->scene().draw_list().empty());
    if (c.song_plays) {  // the song went on for the ten seconds
        ASSERT_EQ(runner->audio().voices().size(), 1u);
        EXPECT_GT(runner->audio().voices()[0].position, position);
    }
    if (c.paused) {  // and stood still, paused, for them
        ASSERT_EQ(runner->audio().voices().size(), 1u);
        EXPECT_TRUE(runner->audio().voices()[0].paused);
        EXPECT_EQ(runner->audio().voices()[0].position, position);
    }
}

TEST(NoAlloc, SettledScreensRunTheirFramesWithoutTheHeap) {
    const Settled cases[] = {
        {"home screen", {}, false},
        {"song list, 19 titles", {"osolawat"}, false},
    };
    for (const Settled& c : cases) expect_no_allocation(c);
}

// The song player asks the engine is_playing() and is_paused() every frame: those walk the
// voice pool in place. While the song is paused it asks for a pause every frame, which must
// do nothing at all.
TEST(NoAlloc, PlayingSongPageRunsItsFramesWithoutTheHeap) {
    const Settled cases[] = {
        {"song 1 page, playing", {"osolawat", "j1sol"}, true},
        {"song 19 page, playing", {"osolawat", "j19sol"}, true},
        {"song 1 page, paused", {"osolawat", "j1sol"}, false, true},
    };
    for (const Settled& c : cases) expect_no_allocation(c);
}

// Handlers look kinds up by name all the time (create, destroy_all, first, count): a name of
// more than a short string's room, found or not, costs no allocation.
TEST(NoAlloc, LookingUpAKindByNameUsesNoHeap) {
    auto runner = real_app();
    ASSERT_TRUE(runner);
    const Scene& scene = runner->scene();
    const std::string_view names[] = {"oPlayer_Minimalist19sol", "oPlayer_Minimalist20sol", "odoa"};
    const Kind* found[3] = {};
    long counted = 0;
    {
        Counting counting;
        for (int i = 0; i < 3; ++i) found[i] = scene.find_kind(names[i]);
        counted = counting.count();
    }
    EXPECT_EQ(counted, 0);
    ASSERT_NE(found[0], nullptr);
    EXPECT_EQ(found[0]->name, names[0]);
    EXPECT_EQ(found[1], nullptr);
    ASSERT_NE(found[2], nullptr);
}

// The mixer alone, as the audio device's thread calls it: a song and a narration playing,
// render() counted while pump() (the main thread's decoding) is not.
TEST(NoAlloc, MixerRendersWithoutTheHeap) {
    audio::Engine engine;
    ASSERT_EQ(engine.load_manifest(BRISAMO_MEDIA_DIR), "");
    engine.start(engine.sound("lagu1"), 0, true);
    engine.start(engine.sound("soundd1"), 10, false);
    std::vector<float> out(2 * 1024);
    for (int i = 0; i < 10; ++i) engine.pump();

    long counted = 0;
    for (int i = 0; i < 600; ++i) {
        engine.pump();
        Counting counting;
        engine.render(out.data(), 1024);
        counted += counting.count();
    }
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(engine.underruns(), 0);
}

}  // namespace
}  // namespace brisamo
