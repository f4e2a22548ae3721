/*
 * Turns the installed files into a list of independent checks and runs them on the calling thread
 * and any workers. The constructor builds the whole list first and sizes the result arrays to it;
 * after that the threads share an atomic index, and each check writes to its own slots. Finishing
 * runs what is left, joins the workers and then reads the slots in list order, so the reported
 * fault does not depend on which thread was quickest.
 */
#include "backends/sdl/install_check.hpp"

#include <chrono>
#include <set>

#include "backends/sdl/media_check.hpp"

namespace brisamo::sdl {

namespace {

constexpr int art_scales[] = {2, 3};
constexpr std::size_t block = 64 * 1024;  // what a worker reads of a listed file at a time

}  // namespace

InstallCheck::InstallCheck(const media::ImageSet& images, const media::Margins& margins,
                           std::span<const media::Font> fonts, const media::Checksums& sums,
                           const audio::Engine& engine) {
    const std::filesystem::path& dir = sums.media_dir();
    std::set<std::string> covered;  // the files checked by a reader's own check
    auto add = [&](const std::string& file, std::function<std::string(audio::RecordingCheck&)> run,
                   bool recording = false) {
        // A path may be spelt differently here and in the list, such as a/./b and a/b; the normal
        // form keeps such a file from being checked twice.
        covered.insert(std::filesystem::path(file).lexically_normal().generic_string());
        jobs_.push_back({std::move(run), recording});
    };
    for (const auto& [name, path] : engine.recordings_to_check()) {
        const std::string file = path.lexically_relative(dir).generic_string();
        add(file,
            [&engine, &sums, name, file](audio::RecordingCheck& check) {
                check = engine.inspect_recording(name);
                if (!check.fault().empty()) return check.fault();
                // The comparison uses the size and CRC that the inspection left. A recording
                // without a line in the list passes at this point.
                const media::FileSum* sum = sums.find(file);
                return sum ? sums.compare(*sum, check.size(), check.crc()) : std::string();
            },
            true);
    }
    for (int scale : art_scales)
        for (std::size_t i = 0; i < images.all().size(); ++i) {
            const int image = static_cast<int>(i);
            add(art_path({}, scale, images.at(image).name).generic_string(),
                [&images, &sums, dir, image, scale](audio::RecordingCheck&) {
                    std::string error;
                    read_art(images, image, dir, scale, &sums, error);
                    return error;
                });
            // A side whose margin is 0 gets no check, and neither does an image beyond the end of
            // the margins.
            for (std::string_view side : {"above", "below"})
                if (i < margins.size() && (side == "above" ? margins[i].above : margins[i].below) > 0)
                    add(media::margin_path({}, scale, images.at(image).name, side).generic_string(),
                        [&images, &margins, &sums, dir, image, side, scale](audio::RecordingCheck&) {
                            std::string error;
                            read_margin_art(margins, images, image, side, dir, scale, &sums, error);
                            return error;
                        });
        }
    for (const media::Font& font : fonts) {
        const std::string file = font.atlas_path().lexically_relative(dir).generic_string();
        add(file, [&font, &sums, file](audio::RecordingCheck&) {
            std::string error;
            auto bytes = font.read_atlas(error);
            return bytes ? sums.compare(file, *bytes) : error;
        });
    }
    // Last, the rest of the list: the manifests and the font's metrics, which start-up read.
    for (const media::FileSum& sum : sums.files())
        if (!covered.contains(std::filesystem::path(sum.path).lexically_normal().generic_string()))
            jobs_.push_back({[&sums, &sum](audio::RecordingCheck&) {
                // Each check has its own buffer, as several may run at once.
                auto buffer = std::make_unique<unsigned char[]>(block);
                return sums.check(sum, {buffer.get(), block});
            }, false});
    faults_ = std::make_unique<std::string[]>(jobs_.size());
    recordings_ = std::make_unique<audio::RecordingCheck[]>(jobs_.size());
}

InstallCheck::~InstallCheck() {
    // Nothing is left for the workers to take, so each ends after the check it is running.
    next_.store(jobs_.size());
    for (std::thread& t : workers_) t.join();
}

bool InstallCheck::run_one() {
    // Each call gets a different index, so no check runs twice. With 10 checks, the eleventh call
    // gets 10 and returns false; later calls push the counter further past the end, which the
    // comparison allows for.
    const std::size_t i = next_.fetch_add(1);
    if (i >= jobs_.size()) return false;
    faults_[i] = jobs_[i].run(recordings_[i]);
    return true;
}

void InstallCheck::work() {
    while (run_one()) {
    }
}

void InstallCheck::start(int threads) {
#ifdef __EMSCRIPTEN__
    (void)threads;  // no threads in the web build: run_for and finish do the work
#else
    if (finished_ || !workers_.empty()) return;
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
#endif
}

bool InstallCheck::run_for(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    do {
        if (!run_one()) return true;
    } while (Clock::now() < end);
    // The last check may have used up the time; this tells the caller so without another call.
    return next_.load() >= jobs_.size();
}

std::string InstallCheck::finish(audio::Engine& engine) {
    if (finished_) return fault_;
    work();
    // The slots may be read only after these joins; before them a worker could still be writing
    // its result.
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    finished_ = true;
    for (std::size_t i = 0; i < jobs_.size() && fault_.empty(); ++i) fault_ = faults_[i];
    // Recordings go to the engine only when every check passed, so a damaged image keeps them out
    // too. The first one the engine refuses ends the loop.
    if (fault_.empty())
        for (std::size_t i = 0; i < jobs_.size() && fault_.empty(); ++i)
            if (jobs_[i].recording) fault_ = engine.accept_recording(recordings_[i]);
    return fault_;
}

}  // namespace brisamo::sdl
