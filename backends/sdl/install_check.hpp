// The install's check after the first frame. Start-up reads only what the first frame needs
// (the manifests, the font's metrics, checksums.txt; the renderer then reads and checks the
// first screen's art as it decodes it), so that the app shows its first frame as soon as a
// bare SDL program would; everything else of the install is checked here, file by file, as its
// reader would check it:
//   - every recording of the sound list (the engine's check: its stream, its length against the
//     list's), after which the engine lets its voices play;
//   - every image at both scales and every backdrop's continuations (media_check.hpp);
//   - every atlas of the font against its metrics;
//   - each of these against its line in checksums.txt, and last every other file it lists (the
//     manifests themselves), so that a fault a reader names more precisely is named by it.
// The entry point runs no frame after the first until the check is finished, so no other screen
// is built, no recording plays and no other scale is drawn before it: a damaged install still
// ends the app with one line before the damaged file is used. The desktop runs the checks on
// worker threads beside its main thread (start, then finish); the web build, which has no
// threads, a slice at a time between its animation frames (run_for).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/engine.hpp"
#include "engine/media/font.hpp"
#include "engine/media/images.hpp"
#include "engine/media/integrity.hpp"
#include "engine/media/margins.hpp"

namespace brisamo::sdl {

class InstallCheck {
public:
    // What start-up read, which must outlive this. The recordings are those the engine lists as
    // still to check.
    InstallCheck(const media::ImageSet& images, const media::Margins& margins,
                 std::span<const media::Font> fonts, const media::Checksums& sums,
                 const audio::Engine& engine);
    ~InstallCheck();  // waits for the worker threads
    InstallCheck(const InstallCheck&) = delete;
    InstallCheck& operator=(const InstallCheck&) = delete;

    // Starts `threads` worker threads that share the checks, and returns at once. Where there
    // are no threads (the web build) it does nothing, and finish() runs them all.
    void start(int threads);
    // Runs checks on the calling thread until all are done or `seconds` have passed (at least
    // one check): true when none is left. Main thread.
    bool run_for(double seconds);
    // Waits for every check (running those left on the calling thread), hands the recordings to
    // `engine`, and returns "" or the first fault in the order above, one line. Main thread;
    // later calls return the same.
    std::string finish(audio::Engine& engine);
    bool finished() const { return finished_; }

    std::size_t size() const { return jobs_.size(); }  // the files it checks

private:
    // One file's check: "" or its fault line; a recording's check also leaves the engine's
    // result.
    struct Job {
        std::function<std::string(audio::RecordingCheck&)> run;
        bool recording = false;  // its result goes to the engine
    };

    void work();     // a worker: takes checks until none is left
    bool run_one();  // takes the next check and runs it; false when none was left

    std::vector<Job> jobs_;
    std::unique_ptr<std::string[]> faults_;  // by job, each written by the thread that ran it
    std::unique_ptr<audio::RecordingCheck[]> recordings_;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> workers_;
    bool finished_ = false;
    std::string fault_;
};

}  // namespace brisamo::sdl
