/*
 * Checks the media folder against checksums.txt, which gives each file's size and CRC-32.
 * parse_checksums() turns the list into FileSum records; check_file() and check_install() read
 * files from storage and compare them, while Listing looks records up by path and compares bytes
 * already in memory. check_listing() asks the opposite question: whether each file the manifests
 * call for is in the list. Paths are compared in normalised form throughout, and the checks return
 * an empty string for success or one message for the first fault.
 */
#include "engine/media/integrity.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <set>

#include "engine/media/checksum.hpp"
#include "engine/media/font.hpp"
#include "engine/media/manifest_text.hpp"
#include "engine/media/sounds.hpp"
#include "engine/media/storage.hpp"

namespace brisamo::media {

namespace {

// Eight digits and the terminator fill the array. Zero padding matches the list's form: 0x1A2B
// prints as 00001a2b.
std::string hex(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// The block each check reads into: a handful of reads per recording, and small enough to come
// from the heap's free memory, where each file's check reuses the last one's, rather than
// being mapped and faulted in anew per file (the install check runs on several threads at
// once, just after the first frame, when the app's memory is at its highest).
constexpr std::size_t block = 64 * 1024;

// Gives one spelling per path, so `img//2x/./a.png` becomes `img/2x/a.png`. It works on the text
// alone and does not look at the disk.
std::string normal(std::string_view file) {
    return std::filesystem::path(file).lexically_normal().generic_string();
}

// Compares one file with its line; "" when it matches.
std::string check_one(const std::filesystem::path& path, const FileSum& sum,
                      std::span<unsigned char> buffer) {
    ReadError why;
    std::unique_ptr<Reader> file = open_file(path, why);
    if (!file) return path.string() + ": " + why.reason;
    // Comparing sizes first finds a cut or grown file without reading it.
    if (file->size() != sum.size)
        return path.string() + ": damaged: " + std::to_string(file->size()) +
               " bytes, but checksums.txt lists " + std::to_string(sum.size);
    std::uint32_t crc = 0;
    // Reads block by block, carrying the CRC along: 200000 bytes take four reads when each fills
    // the buffer, the last giving 3392. An empty file skips the loop and keeps CRC 0, the right
    // value for no bytes.
    for (std::uint64_t at = 0; at < sum.size;) {
        const std::int64_t got = file->read_at(at, buffer);
        // A read of 0 bytes must end the check too, or `at` would stand still and the loop never
        // finish.
        if (got <= 0) return path.string() + ": cannot be read to its end";
        crc = crc32(buffer.first(static_cast<std::size_t>(got)), crc);
        at += static_cast<std::uint64_t>(got);
    }
    if (crc != sum.crc)
        return path.string() + ": damaged: its CRC-32 is " + hex(crc) +
               ", but checksums.txt lists " + hex(sum.crc);
    return {};
}

}  // namespace

std::optional<std::vector<FileSum>> parse_checksums(std::string_view text, std::string_view origin,
                                                    std::string& error) {
    std::vector<FileSum> out;
    // Holds normalised paths, so `a.png` and `./a.png` count as the same file.
    std::set<std::string, std::less<>> seen;
    const bool ok = for_each_line(
        text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
            FileSum sum;
            // Taken only when there are three words, as w[2] does not exist otherwise.
            const char* crc_end = w.size() == 3 ? w[2].data() + w[2].size() : nullptr;
            // from_chars stops at the first character that is not a hex digit, so the end pointer
            // shows whether all eight were used; `0x12abcd` stops at the x and fails. Eight digits
            // cannot overflow 32 bits.
            if (w.size() != 3 || !parse_number(w[1], sum.size) || w[2].size() != 8 ||
                std::from_chars(w[2].data(), crc_end, sum.crc, 16).ptr != crc_end) {
                error = where + "expected 'path size crc32' (the CRC-32 as 8 hex digits)";
                return false;
            }
            // The path is later joined to the media folder and opened, so it has to stay within
            // it.
            if (!inside_media_folder(w[0])) {
                error = where + "'" + w[0] + "' lies outside the media folder";
                return false;
            }
            if (!seen.insert(normal(w[0])).second) {
                error = where + "'" + w[0] + "' is listed twice";
                return false;
            }
            sum.path = w[0];
            out.push_back(std::move(sum));
            return true;
        });
    if (!ok) return std::nullopt;
    // With an empty list check_install() would have nothing to compare and would report success.
    if (out.empty()) {
        error = std::string(origin) + ": lists no file";
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<FileSum>> load_checksums(const std::filesystem::path& media_dir,
                                                   std::string& error) {
    const std::filesystem::path list = media_dir / "checksums.txt";
    auto text = read_text_file(list, error);
    if (!text) return std::nullopt;
    return parse_checksums(*text, list.string(), error);
}

// Checks a single file with a buffer of its own, so calls on different threads share no memory
// here.
std::string check_file(const std::filesystem::path& media_dir, const FileSum& sum) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block]);  // read into, so not zeroed
    return check_one(media_dir / sum.path, sum, {buffer.get(), block});
}

// Uses one buffer for all files and stops at the first fault, in list order. A needed file that
// the list leaves out goes unnoticed here; check_listing() finds that.
std::string check_install(const std::filesystem::path& media_dir) {
    std::string error;
    auto sums = load_checksums(media_dir, error);
    if (!sums) return error;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[block]);  // read into, so not zeroed
    for (const FileSum& sum : *sums)
        if (std::string fault = check_one(media_dir / sum.path, sum, {buffer.get(), block});
            !fault.empty())
            return fault;
    return {};
}

// Reads the manifests but compares no checksums. The images come before the margins, which are
// loaded against them, and each step's failure returns its own message.
std::string check_listing(const std::filesystem::path& media_dir) {
    std::string error;
    auto sums = load_checksums(media_dir, error);
    if (!sums) return error;
    auto images = ImageSet::load(media_dir, error);
    if (!images) return error;
    auto margins = load_margins(media_dir, *images, error);
    if (!margins) return error;
    const std::filesystem::path sound_list = media_dir / "sounds.txt";
    auto sound_text = read_text_file(sound_list, error);
    if (!sound_text) return error;
    auto sounds = parse_sound_list(*sound_text, sound_list.string(), error);
    if (!sounds) return error;
    std::vector<std::string> recordings;
    for (const SoundEntry& sound : *sounds) recordings.push_back(sound.file);
    // The Listing is a temporary, which is fine because unlisted_file() returns a string of its
    // own.
    return Listing(media_dir, *sums).unlisted_file(install_files(*images, *margins, recordings));
}

// Builds the paths relative to the media folder, as the list has them. The recordings are added as
// given, so they must be relative to it as well.
std::vector<std::string> install_files(const ImageSet& images, const Margins& margins,
                                       std::span<const std::string> recordings) {
    std::vector<std::string> out = {"images.txt", "words.txt", "margins.txt", "sounds.txt"};
    for (int scale : font_scales)
        for (const char* ending : {".txt", ".png"})
            out.push_back("font/" + std::string(font_name) + "@" + std::to_string(scale) + "x" +
                          ending);
    for (int scale : art_scales)
        for (std::size_t i = 0; i < images.all().size(); ++i) {
            const std::string& name = images.all()[i].name;
            out.push_back(image_path({}, scale, name).generic_string());
            // margins[i] belongs to image i. Images past the end of `margins` contribute only
            // their main art.
            if (i >= margins.size()) continue;
            // A margin picture is expected only on a side whose margin is above 0.
            if (margins[i].above > 0)
                out.push_back(margin_path({}, scale, name, "above").generic_string());
            if (margins[i].below > 0)
                out.push_back(margin_path({}, scale, name, "below").generic_string());
        }
    out.insert(out.end(), recordings.begin(), recordings.end());
    return out;
}

Listing::Listing(std::filesystem::path media_dir, const std::vector<FileSum>& sums)
    : media_dir_(std::move(media_dir)) {
    // The keys are normalised here and again in find(); both must use normal() or equal paths
    // would miss each other.
    for (const FileSum& sum : sums) by_file_.emplace(normal(sum.path), sum);
}

// The pointer leads into this Listing's map, so it must not outlive the Listing.
const FileSum* Listing::find(std::string_view file) const {
    auto it = by_file_.find(normal(file));
    return it == by_file_.end() ? nullptr : &it->second;
}

std::string Listing::unlisted_file(std::span<const std::string> files) const {
    for (const std::string& file : files)
        if (!find(file))
            return (media_dir_ / "checksums.txt").string() + ": does not list " + file +
                   ", which the install needs";
    return {};
}

// For bytes the caller has already read, so what is checked is what will be used, even if the file
// changes later.
std::string Listing::check_bytes(const std::filesystem::path& path,
                                 std::span<const unsigned char> bytes) const {
    // With media_dir_ `media`, `media/img/2x/a.png` is looked up as `img/2x/a.png`. Nothing is
    // resolved on disk: an absolute path against a relative media_dir_ gives an empty result and
    // counts as not listed.
    const FileSum* sum = find(path.lexically_relative(media_dir_).generic_string());
    if (!sum) return path.string() + ": not listed in checksums.txt";
    if (bytes.size() != sum->size)
        return path.string() + ": damaged: changed on storage since start-up (" +
               std::to_string(bytes.size()) + " bytes, but checksums.txt lists " +
               std::to_string(sum->size) + ")";
    // The bytes are complete here, so the CRC starts from its default of 0 and takes a single
    // call.
    if (std::uint32_t crc = crc32(bytes); crc != sum->crc)
        return path.string() + ": damaged: changed on storage since start-up (its CRC-32 is " +
               hex(crc) + ", but checksums.txt lists " + hex(sum->crc) + ")";
    return {};
}

}  // namespace brisamo::media
