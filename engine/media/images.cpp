/*
 * Reads the image manifest into an ImageSet and answers questions about it: an image's index by
 * name, the box it covers, the path of its art and the words it shows. parse() accepts a line only
 * when its numbers, strip width and name all pass, so later code can compute with them unchecked.
 * load() parses the images first and then the words, which are read against that set. Copies of a
 * set share one immutable Words object.
 */
#include "engine/media/images.hpp"

#include <cmath>

#include "engine/media/manifest_text.hpp"
#include "engine/media/words.hpp"

namespace brisamo::media {

namespace {

// A name becomes a file name (img/2x/NAME.png), so it may not reach out of its folder.
bool plain_name(std::string_view name) {
    // With no dot or slash allowed, a name such as `../x` is refused.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    // An empty name would give the file name `.png`.
    return !name.empty();
}

}  // namespace

std::optional<ImageSet> ImageSet::parse(std::string_view text, std::string_view origin,
                                        std::string& error) {
    ImageSet set;
    const bool ok = for_each_line(
        text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
            if (w.size() != 6) {
                error = where + "expected `name width height origin_x origin_y frames`";
                return false;
            }
            Image image;
            image.name = w[0];
            // Every number finite and within bounds, so that press areas, drawing and the pixel
            // sizes derived from them stay well inside what a double and an int hold.
            const std::string limit = std::to_string(static_cast<int>(image_side_limit));
            // Parsed as a double so that it fits the table below; turned into an int once its
            // range and wholeness are known.
            double frames = 0;
            // One row per field, holding references into `w` and `image`: parsing through a row
            // fills the image directly. The rows live only while this line is handled.
            const struct {
                const char* field;
                const std::string& word;
                double& value;
                double low, high;
                bool above_low;  // the low bound itself is out
                std::string range;
            } numbers[] = {
                {"width", w[1], image.width, 0, image_side_limit, true,
                 "a number above 0 and at most " + limit},
                {"height", w[2], image.height, 0, image_side_limit, true,
                 "a number above 0 and at most " + limit},
                {"origin_x", w[3], image.origin_x, -image_side_limit, image_side_limit, false,
                 "a number from -" + limit + " to " + limit},
                {"origin_y", w[4], image.origin_y, -image_side_limit, image_side_limit, false,
                 "a number from -" + limit + " to " + limit},
                {"frames", w[5], frames, 1, max_frames, false,
                 "a whole number from 1 to " + std::to_string(max_frames)},
            };
            for (const auto& n : numbers) {
                if (!parse_number(n.word, n.value)) {
                    error = where + "expected `name width height origin_x origin_y frames`";
                    return false;
                }
                // Width and height must lie above their low bound, so a width of 0 fails, while an
                // origin of exactly -2048 passes.
                if (!(std::isfinite(n.value) && n.value >= n.low && n.value <= n.high) ||
                    (n.above_low && n.value == n.low)) {
                    error = where + n.field + " '" + n.word + "' is not " + n.range;
                    return false;
                }
            }
            if (frames != std::floor(frames)) {
                error = where + "frames '" + w[5] + "' is not a whole number";
                return false;
            }
            image.frames = static_cast<int>(frames);
            // A frame's own limit does not bound the strip: 4 frames of 1024 units make 4096 and
            // pass, 5 make 5120 and fail.
            if (image.width * image.frames > strip_width_limit) {
                error = where + "the strip of " + w[5] + " frames is wider than " +
                        std::to_string(static_cast<int>(strip_width_limit)) + " room units";
                return false;
            }
            if (!plain_name(image.name)) {
                error = where + "image name `" + image.name +
                        "` is not letters, digits, '_' and '-' only";
                return false;
            }
            // find() returns the first match, so a second image of the same name could never be
            // reached by name.
            if (set.find(image.name) >= 0) {
                error = where + "image `" + image.name + "` is listed twice";
                return false;
            }
            set.images_.push_back(std::move(image));
            return true;
        });
    if (!ok) return std::nullopt;
    return set;
}

// The words are loaded last because load_words() needs the finished set. A fault in either file
// leaves the caller with no set at all.
std::optional<ImageSet> ImageSet::load(const std::filesystem::path& media_dir, std::string& error) {
    auto path = media_dir / "images.txt";
    auto text = read_text_file(path, error);
    if (!text) return std::nullopt;
    auto set = parse(*text, path.string(), error);
    if (!set) return std::nullopt;
    auto words = load_words(media_dir, *set, error);
    if (!words) return std::nullopt;
    set->set_words(std::move(*words));
    return set;
}

// A set without words yields a shared empty object, so callers need no null check.
const Words& ImageSet::words() const {
    static const Words none;
    return words_ ? *words_ : none;
}

// Puts a new object in place instead of altering the old one, so copies of this set made earlier
// keep the words they had.
void ImageSet::set_words(Words words) {
    words_ = std::make_shared<const Words>(std::move(words));
}

// Scale 2 and name `door` give media_dir/img/2x/door.png. An empty media_dir gives the path
// relative to the media folder, which install_files() uses.
std::filesystem::path image_path(const std::filesystem::path& media_dir, int scale,
                                 const std::string& name) {
    return media_dir / "img" / (std::to_string(scale) + "x") / (name + ".png");
}

// A linear search in manifest order; the index stays valid because images are only ever appended.
int ImageSet::find(std::string_view name) const {
    for (std::size_t i = 0; i < images_.size(); ++i)
        if (images_[i].name == name) return static_cast<int>(i);
    return -1;
}

// With x 100, origin_x 20 and width 50 the box runs from 80 up to, but not including, 130. The
// width is one frame's, whatever the frame count. `index` must be valid: at() does not check it,
// so find()'s -1 may not be passed on.
Box ImageSet::area(int index, double x, double y) const {
    const Image& image = at(index);
    double left = x - image.origin_x, top = y - image.origin_y;
    return {left, top, left + image.width, top + image.height};
}

}  // namespace brisamo::media
