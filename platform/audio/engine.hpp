// The audio engine: sounds (Ogg Vorbis recordings held compressed in memory), voices (one playing
// or paused playback of a sound each), start offsets, priorities, looping, and the mixer that
// renders every voice into 48 kHz stereo float. The same engine runs in both backends: the SDL
// backend calls render() from the audio device's callback, the headless backend once per frame
// on the virtual clock.
//
// CONTRACT (implementation pending): the names and meanings below are what the rest of the app
// is written against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brisamo::audio {

// Names a sound or a voice. A voice handle carries the generation of its slot, so a handle to a
// voice that has ended acts on nothing, even after the slot is reused.
struct Handle {
    enum class Kind : std::uint8_t { none, sound, voice };
    Kind kind = Kind::none;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const Handle&, const Handle&) = default;
};

// One line of the engine's trace: an operation called on it, or a voice starting or ending.
struct Event {
    std::string what;   // "start", "pause", "resume", "stop", "set_position", "stop_all",
                        // "voice_start", "voice_end", ...
    std::string sound;  // the sound's name, empty where none
    int voice = -1;     // voice slot, -1 where none
    double value = 0;   // the operation's number (a position, a priority), 0 where none
};

// What a live voice is doing, for tests, invariants and the simulator.
struct VoiceInfo {
    Handle handle;
    std::string sound;
    int priority = 0;
    bool looped = false;
    bool paused = false;
    double position = 0;
};

class Engine {
public:
    static constexpr int sample_rate = 48000;
    static constexpr int channels = 2;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loading. Each returns an empty string on success, else one line naming the file and what
    // is wrong with it.
    std::string load_manifest(const std::filesystem::path& media_dir);  // media/sounds.txt
    std::string add_sound(std::string name, std::vector<unsigned char> ogg_bytes,
                          std::string_view origin);

    Handle sound(std::string_view name) const;  // Kind::none when there is no such sound
    std::string sound_name(Handle handle) const;

    // The operations; each does nothing on a handle that has nothing to act on.
    Handle start(Handle sound, int priority, bool looped);
    double length(Handle sound) const;
    bool is_paused(Handle handle) const;
    bool is_playing(Handle handle) const;
    void pause(Handle handle);
    void resume(Handle handle);
    void stop(Handle handle);
    double position(Handle handle) const;
    void set_position(Handle handle, double seconds);
    void stop_all();

    // Mixing. render() writes `frames` interleaved stereo frames; it never allocates, locks
    // for long, reads files or logs. pump() runs on the main thread and decodes ahead.
    void render(float* out, int frames);
    void pump();

    std::uint64_t underruns() const;
    std::vector<VoiceInfo> voices() const;

    // Receives every Event on the main thread.
    void set_listener(std::function<void(const Event&)> listener);
};

}  // namespace brisamo::audio
