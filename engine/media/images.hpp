// The image manifest, media/images.txt: for every image of the media set its size in room units,
// its origin and its frame count. It is the one source of these numbers: press areas, drawing and
// the art pipeline all read it. A set loaded from a media folder also holds the words its page
// art shows, with when each is said (words.txt, words.hpp).
//
// Format: one image a line, `#` starts a comment, fields separated by blanks:
//     name  width  height  origin_x  origin_y  frames
// Width and height are one frame's size in room units; the origin is the offset of the drawing
// point from the image's top-left corner, in room units. The pixels live in
// media/img/<scale>x/<name>.png for every scale of art_scales, frames side by side from left to
// right.
// Every number must be finite and within the bounds below (the room is 540 x 640 units), a
// name only letters, digits, '_' and '-' (it becomes a file name); a UTF-8 byte-order mark at
// the start is allowed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisamo::media {

// A frame's width or height and an origin's distance, and a whole strip's width (its frames
// side by side), in room units: at the 3x scale a strip stays within png_side_limit pixels.
inline constexpr double image_side_limit = 2048;
inline constexpr double strip_width_limit = 4096;
inline constexpr int max_frames = 64;

class Words;

// The pixel scales every image is drawn at (img/1x/, img/2x/, img/3x/).
inline constexpr int art_scales[] = {1, 2, 3};

struct Image {
    std::string name;
    double width = 0, height = 0;
    double origin_x = 0, origin_y = 0;
    int frames = 1;
};

// An axis-aligned box in room units; left/top inclusive, right/bottom exclusive.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(double x, double y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// media_dir/img/<scale>x/<name>.png: an image's art at `scale`.
std::filesystem::path image_path(const std::filesystem::path& media_dir, int scale,
                                 const std::string& name);

class ImageSet {
  public:
    // Parses manifest text. On a malformed line, returns nothing and sets `error` to one line
    // naming `origin` and the line number.
    static std::optional<ImageSet> parse(std::string_view text, std::string_view origin,
                                         std::string& error);
    // Reads <media_dir>/images.txt, then <media_dir>/words.txt against it (words.hpp); a fault
    // in either is one line naming the file and the line.
    static std::optional<ImageSet> load(const std::filesystem::path& media_dir, std::string& error);

    int find(std::string_view name) const;  // index, or -1
    const Image& at(int index) const { return images_[static_cast<std::size_t>(index)]; }
    const std::vector<Image>& all() const { return images_; }
    void add(Image image) { images_.push_back(std::move(image)); }

    // Where image `index` covers when drawn with its origin on (x, y).
    Box area(int index, double x, double y) const;

    // The words of the images (none for a set parsed from text alone).
    const Words& words() const;
    void set_words(Words words);

  private:
    std::vector<Image> images_;
    std::shared_ptr<const Words> words_;  // shared by copies of the set; never changed in place
};

}  // namespace brisamo::media
