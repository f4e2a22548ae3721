/*
 * Turns the margins manifest's text into a table with one entry per image, in the image set's own
 * order, so an image's index also finds its continuation. load_margins reads the file and hands
 * its text to parse_margins, which checks a line at a time and gives up the whole table at the
 * first bad one. margin_path only builds a path and does not look at the disk.
 */
#include "engine/media/margins.hpp"

#include "engine/media/manifest_text.hpp"

namespace brisamo::media {

std::optional<Margins> parse_margins(std::string_view text, std::string_view origin,
                                     const ImageSet& images, std::string& error) {
    // Images the manifest does not name keep 0 and 0.
    Margins margins(images.all().size());
    const bool ok = for_each_line(
        text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
            auto fail = [&](const std::string& what) {
                error = where + what;
                return false;
            };
            Continuation c;
            // `!(x >= 0)` also refuses NaN, which fails every comparison; 0 and 10000 themselves
            // pass.
            if (w.size() != 3 || !parse_number(w[1], c.above) || !parse_number(w[2], c.below) ||
                !(c.above >= 0) || !(c.below >= 0) || c.above > 10000 || c.below > 10000)
                return fail("expected `name above below`");
            int index = images.find(w[0]);
            if (index < 0) return fail("image `" + w[0] + "` is not in images.txt");
            const Image& image = images.at(index);
            if (image.width != 540 || image.height != 640 || image.origin_x != 0 ||
                image.origin_y != 0)
                return fail("image `" + w[0] + "` is no whole-room backdrop");
            Continuation& slot = margins[static_cast<std::size_t>(index)];
            if (slot.any()) return fail("image `" + w[0] + "` is listed twice");
            slot = c;
            return true;
        });
    if (!ok) return std::nullopt;
    return margins;
}

std::optional<Margins> load_margins(const std::filesystem::path& media_dir, const ImageSet& images,
                                    std::string& error) {
    auto path = media_dir / "margins.txt";
    auto text = read_text_file(path, error);
    if (!text) return std::nullopt;
    return parse_margins(*text, path.string(), images, error);
}

std::filesystem::path margin_path(const std::filesystem::path& media_dir, int scale,
                                  const std::string& name, std::string_view side) {
    // Scale 2, name `hall` and side `above` give img/2x/margin/hall-above.png under media_dir.
    return media_dir / "img" / (std::to_string(scale) + "x") / "margin" /
           (name + "-" + std::string(side) + ".png");
}

}  // namespace brisamo::media
