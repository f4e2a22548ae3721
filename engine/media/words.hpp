// The read-along manifest, media/words.txt: for every word that a page's art shows and its
// narration says, when it is said and where it stands, so the page can light the word being
// said. Written by the media pipeline (tools/media/sound/read_along.py) from the page art's own
// layout and the narration.
//
// Format: one word a line, `#` starts a comment, fields separated by blanks:
//     image  part  word  start  end  left  top  right  bottom
// `image` is an image of images.txt (the page art the word stands on); `part` names the line of
// text the word belongs to (letters, digits and '_'; a page has `arabic` and `latin`); `word`
// counts a part's words from 0 in the order they are said, each part's lines in order; start
// and end are seconds into the narration, the word lit from start until just before end, a
// part's words one after the other without overlap; the box is in the image's own units (from
// its top-left corner), inside the image. A UTF-8 byte-order mark at the start is allowed.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/images.hpp"

namespace brisamo::media {

struct Word {
    std::string part;
    int index = 0;
    double start = 0, end = 0;  // seconds; start < end
    Box box;                    // in the image's own units
    bool said_at(double seconds) const { return seconds >= start && seconds < end; }
};

// Every image's words, by image index (none for most), each image's in the manifest's order.
class Words {
  public:
    std::span<const Word> of(int image) const;
    bool any() const { return count_ > 0; }

  private:
    friend std::optional<Words> parse_words(std::string_view, std::string_view, const ImageSet&,
                                            std::string&);
    std::vector<std::vector<Word>> by_image_;
    std::size_t count_ = 0;
};

inline constexpr double word_time_limit = 24 * 60 * 60;

// Parses manifest text against `images`. On a malformed line, an unknown image, a word out of
// its part's order, a time out of order or a box outside its image, returns nothing and sets
// `error` to one line naming `origin` and the line number.
std::optional<Words> parse_words(std::string_view text, std::string_view origin,
                                 const ImageSet& images, std::string& error);
// Reads <media_dir>/words.txt.
std::optional<Words> load_words(const std::filesystem::path& media_dir, const ImageSet& images,
                                std::string& error);

}  // namespace brisamo::media
