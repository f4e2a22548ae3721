#include "backends/sdl/media_later.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <variant>

#include "backends/sdl/media_check.hpp"

namespace brisamo::sdl {

namespace {

constexpr const auto& scales = media::art_scales;
constexpr std::string_view sides[] = {"above", "below"};
constexpr std::string_view sound_list = "sounds.txt";  // audio::Engine::load_manifest's

}  // namespace

MediaLater::MediaLater(const media::ImageSet& images, const media::Margins& margins,
                       std::filesystem::path media_dir, const audio::Engine& engine,
                       const std::vector<media::FileSum>& sums)
    : images_(images),
      margins_(margins),
      media_dir_(std::move(media_dir)),
      listing_(media_dir_, sums) {
    for (const media::FileSum& sum : sums)
        sums_.emplace(std::filesystem::path(sum.path).lexically_normal().generic_string(), sum);
    using Kind = Expected::Kind;
    for (int scale : scales)
        for (std::size_t i = 0; i < images.all().size(); ++i) {
            int image = static_cast<int>(i);
            expected_.emplace(art_file(image, scale), Expected{Kind::art, image, scale, {}, {}});
            if (i >= margins.size()) continue;
            for (std::string_view side : sides)
                if ((side == "above" ? margins[i].above : margins[i].below) > 0)
                    expected_.emplace(margin_file(image, side, scale),
                                      Expected{Kind::margin, image, scale, std::string(side), {}});
        }
    for (const auto& [sound, path] : engine.recordings_to_come()) {
        std::string file = path.lexically_relative(media_dir_).generic_string();
        expected_.emplace(file, Expected{Kind::recording, -1, 0, {}, sound});
        recording_of_.emplace(sound, file);
    }
}

std::string MediaLater::art_file(int image, int scale) const {
    return art_path({}, scale, images_.at(image).name).generic_string();
}

std::string MediaLater::margin_file(int image, std::string_view side, int scale) const {
    return media::margin_path({}, scale, images_.at(image).name, side).generic_string();
}

std::string MediaLater::arrived(std::string_view file, audio::Engine& engine) {
    if (in_.contains(file)) return {};
    std::string fault;
    auto it = expected_.find(file);
    if (it != expected_.end()) {
        const Expected& e = it->second;
        switch (e.kind) {
            case Expected::Kind::art:
                fault = check_image_art(images_, e.image, media_dir_, e.scale);
                break;
            case Expected::Kind::margin:
                fault = check_margin_art(margins_, images_, e.image, e.side, media_dir_, e.scale);
                break;
            case Expected::Kind::recording:
                fault = engine.recording_arrived(e.sound);
                break;
        }
    }
    // The install's checksums last, as at start-up, so that a fault the checks above can name
    // more precisely is named by them.
    if (auto sum = sums_.find(file); fault.empty() && sum != sums_.end())
        fault = media::check_file(media_dir_, sum->second);
    if (!fault.empty()) return fault;
    in_.emplace(file);
    if (it != expected_.end()) ++expected_in_;
    return {};
}

std::string MediaLater::unlisted() const {
    std::vector<std::string> recordings;
    for (const auto& [sound, file] : recording_of_) recordings.push_back(file);
    return listing_.unlisted_file(media::install_files(images_, margins_, recordings));
}

std::string MediaLater::start_up_files_arrived(audio::Engine& engine) {
    for (const auto& [file, sum] : sums_)
        if (!expected_.contains(file) && file != sound_list)
            if (std::string fault = arrived(file, engine); !fault.empty()) return fault;
    return {};
}

std::string MediaLater::all_arrived(audio::Engine& engine, int threads) {
    // The files to check, in the order their faults are told: the art, margins and recordings
    // (expected_'s order), then the rest of the checksums.
    struct Check {
        const std::string* file;
        const Expected* expected;  // null: a file of the checksums alone
        std::string fault;         // of the file checks (the recording's own check apart)
    };
    std::vector<Check> checks;
    for (const auto& [file, e] : expected_)
        if (!in_.contains(file)) checks.push_back({&file, &e, {}});
    for (const auto& [file, sum] : sums_)
        if (!in_.contains(file) && !expected_.contains(file))
            checks.push_back({&file, nullptr, {}});

    // What touches only the files runs on the workers: the art's checks and every checksum.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < checks.size();) {
            Check& c = checks[i];
            if (c.expected && c.expected->kind == Expected::Kind::art)
                c.fault =
                    check_image_art(images_, c.expected->image, media_dir_, c.expected->scale);
            else if (c.expected && c.expected->kind == Expected::Kind::margin)
                c.fault = check_margin_art(margins_, images_, c.expected->image, c.expected->side,
                                           media_dir_, c.expected->scale);
            if (auto sum = sums_.find(*c.file); c.fault.empty() && sum != sums_.end())
                c.fault = media::check_file(media_dir_, sum->second);
        }
    };
#ifdef __EMSCRIPTEN__
    threads = 0;  // no threads in the web build
#endif
    std::vector<std::thread> workers;
    struct Join {  // the workers end before what they use, however this returns
        std::vector<std::thread>& threads;
        ~Join() {
            for (std::thread& t : threads) t.join();
        }
    } join{workers};
    for (int i = 0; i < threads; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: the others and this one do the work
        }
    }
    // The engine's checks of the recordings meanwhile, here: the engine is this thread's.
    std::vector<std::string> recording_faults(checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (checks[i].expected && checks[i].expected->kind == Expected::Kind::recording)
            recording_faults[i] = engine.recording_arrived(checks[i].expected->sound);
    work();  // whatever the workers have not taken
    for (std::thread& t : workers) t.join();
    workers.clear();

    for (std::size_t i = 0; i < checks.size(); ++i) {
        // A recording's own check names its fault more precisely than its checksum.
        const std::string& fault =
            recording_faults[i].empty() ? checks[i].fault : recording_faults[i];
        if (!fault.empty()) return fault;
        in_.emplace(*checks[i].file);
        if (checks[i].expected) ++expected_in_;
    }
    return {};
}

std::vector<std::string> MediaLater::missing(const DrawList& list, int scale,
                                             const audio::Engine& engine) const {
    std::vector<std::string> out;
    if (expected_in_ == expected_.size()) return out;  // all here: the frame loop's usual case
    auto need = [&](std::string file) {
        if (expected_.contains(file) && !in_.contains(file)) out.push_back(std::move(file));
    };
    for (const DrawCmd& cmd : list) {
        const auto* image = std::get_if<DrawImage>(&cmd);
        if (!image || image->image < 0 ||
            static_cast<std::size_t>(image->image) >= images_.all().size())
            continue;
        need(art_file(image->image, scale));
        // A whole-room backdrop's continuations, drawn in the margins (renderer.hpp).
        if (image->x == 0 && image->y == 0 &&
            static_cast<std::size_t>(image->image) < margins_.size())
            for (std::string_view side : sides) need(margin_file(image->image, side, scale));
    }
    for (const audio::VoiceInfo& voice : engine.voices())
        if (auto it = recording_of_.find(voice.sound);
            it != recording_of_.end() && !engine.has_recording(voice.sound))
            need(it->second);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace brisamo::sdl
