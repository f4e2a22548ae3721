#include "engine/media/images.hpp"

#include <sstream>

#include "engine/media/manifest_text.hpp"

namespace brisamo::media {

std::optional<ImageSet> ImageSet::parse(std::string_view text, std::string_view origin,
                                        std::string& error) {
    ImageSet set;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = manifest_words(line);
        if (w.empty()) continue;
        Image image;
        double frames = 0;
        bool ok = w.size() == 6 && parse_number(w[1], image.width) &&
                  parse_number(w[2], image.height) && parse_number(w[3], image.origin_x) &&
                  parse_number(w[4], image.origin_y) && parse_number(w[5], frames) &&
                  image.width > 0 && image.height > 0 && frames >= 1 && frames <= 64 &&
                  frames == static_cast<int>(frames);
        if (!ok) {
            error = std::string(origin) + ":" + std::to_string(number) +
                    ": expected `name width height origin_x origin_y frames`";
            return std::nullopt;
        }
        image.name = w[0];
        image.frames = static_cast<int>(frames);
        if (set.find(image.name) >= 0) {
            error = std::string(origin) + ":" + std::to_string(number) + ": image `" +
                    image.name + "` is listed twice";
            return std::nullopt;
        }
        set.images_.push_back(std::move(image));
    }
    return set;
}

std::optional<ImageSet> ImageSet::load(const std::filesystem::path& media_dir,
                                       std::string& error) {
    auto path = media_dir / "images.txt";
    auto text = read_text_file(path, error);
    if (!text) return std::nullopt;
    return parse(*text, path.string(), error);
}

int ImageSet::find(std::string_view name) const {
    for (std::size_t i = 0; i < images_.size(); ++i)
        if (images_[i].name == name) return static_cast<int>(i);
    return -1;
}

Box ImageSet::area(int index, double x, double y) const {
    const Image& image = at(index);
    double left = x - image.origin_x, top = y - image.origin_y;
    return {left, top, left + image.width, top + image.height};
}

}  // namespace brisamo::media
