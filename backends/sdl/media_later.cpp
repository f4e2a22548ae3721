#include "backends/sdl/media_later.hpp"

#include <algorithm>
#include <variant>

#include "backends/sdl/media_check.hpp"

namespace brisamo::sdl {

namespace {

constexpr int scales[] = {2, 3};
constexpr std::string_view sides[] = {"above", "below"};

}  // namespace

MediaLater::MediaLater(const media::ImageSet& images, const media::Margins& margins,
                       std::filesystem::path media_dir, const audio::Engine& engine,
                       const std::vector<media::FileSum>& sums)
    : images_(images), margins_(margins), media_dir_(std::move(media_dir)) {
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
            case Expected::Kind::recording: fault = engine.recording_arrived(e.sound); break;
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
        if (image->x == 0 && image->y == 0 && static_cast<std::size_t>(image->image) < margins_.size())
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
