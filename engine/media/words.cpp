/*
 * Builds the table of timed, boxed words for each image from the manifest's text. load_words reads
 * the file and parse_words checks each line against the image set and against the earlier words of
 * the same part, so line order matters. The result is complete or absent: one bad line rejects the
 * whole manifest.
 */
#include "engine/media/words.hpp"

#include "engine/media/manifest_text.hpp"

namespace brisamo::media {

namespace {

// An empty name passes the loop untouched, so the last line has to refuse it.
bool part_name(std::string_view name) {
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return !name.empty() && name.size() <= 32;
}

}  // namespace

// An index outside the table, such as the -1 of a failed image lookup, gives an empty span. The
// span points into this object and must not outlive it.
std::span<const Word> Words::of(int image) const {
    if (image < 0 || static_cast<std::size_t>(image) >= by_image_.size()) return {};
    return by_image_[static_cast<std::size_t>(image)];
}

std::optional<Words> parse_words(std::string_view text, std::string_view origin,
                                 const ImageSet& images, std::string& error) {
    Words words;
    // One list for each image, empty ones included, so that an image index can be used directly as
    // a position in the table.
    words.by_image_.resize(images.all().size());
    const bool ok = for_each_line(
        text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
            auto fail = [&](const std::string& what) {
                error = where + what;
                return false;
            };
            Word word;
            double index = 0;
            if (w.size() != 9 || !parse_number(w[2], index) || !parse_number(w[3], word.start) ||
                !parse_number(w[4], word.end) || !parse_number(w[5], word.box.left) ||
                !parse_number(w[6], word.box.top) || !parse_number(w[7], word.box.right) ||
                !parse_number(w[8], word.box.bottom))
                return fail("expected `image part word start end left top right bottom`");
            const int image = images.find(w[0]);
            if (image < 0) return fail("image `" + w[0] + "` is not in images.txt");
            if (!part_name(w[1]))
                return fail("part `" + w[1] + "` is not letters, digits and '_' only");
            word.part = w[1];
            std::vector<Word>& list = words.by_image_[static_cast<std::size_t>(image)];
            // The previous word of the same part: this one must follow it, in number and in time.
            const Word* before = nullptr;
            // The last match wins, and as the list is in manifest order that is the part's latest
            // word. Lines of different parts may therefore be mixed.
            for (const Word& other : list)
                if (other.part == word.part) before = &other;
            const int expected = before ? before->index + 1 : 0;
            // `index` is still a double here, so 1.5 is refused along with gaps and repeats: after
            // word 1 only 2 passes.
            if (index != expected)
                return fail("word " + w[2] + " of `" + w[0] + " " + w[1] + "` should be word " +
                            std::to_string(expected));
            word.index = expected;
            // Written as a negated conjunction so that a NaN, which fails every comparison, is
            // refused too; the box test below has the same form.
            if (!(word.start >= 0 && word.start < word.end && word.end <= word_time_limit))
                return fail("times " + w[3] + " to " + w[4] +
                            " are not a start before an end within a day");
            // Touching is allowed: a word may start at 1.2 when the one before ends at 1.2,
            // because said_at leaves out the end.
            if (before && word.start < before->end)
                return fail("word " + w[2] + " starts before word " + std::to_string(expected - 1) +
                            " ends");
            const Image& im = images.at(image);
            const Box& b = word.box;
            if (!(b.left >= 0 && b.left < b.right && b.right <= im.width && b.top >= 0 &&
                  b.top < b.bottom && b.bottom <= im.height))
                return fail("the box is not inside image `" + w[0] + "` (" +
                            std::to_string(static_cast<int>(im.width)) + " x " +
                            std::to_string(static_cast<int>(im.height)) + ")");
            list.push_back(std::move(word));
            ++words.count_;
            return true;
        });
    if (!ok) return std::nullopt;
    return words;
}

std::optional<Words> load_words(const std::filesystem::path& media_dir, const ImageSet& images,
                                std::string& error) {
    auto path = media_dir / "words.txt";
    auto text = read_text_file(path, error);
    if (!text) return std::nullopt;
    return parse_words(*text, path.string(), images, error);
}

}  // namespace brisamo::media
