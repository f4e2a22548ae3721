#include "engine/media/integrity.hpp"

#include <charconv>
#include <cstdio>
#include <memory>
#include <set>

#include "engine/media/checksum.hpp"
#include "engine/media/manifest_text.hpp"
#include "engine/media/storage.hpp"

namespace brisamo::media {

namespace {

std::string hex(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::string normal(std::string_view file) {
    return std::filesystem::path(file).lexically_normal().generic_string();
}

}  // namespace

std::optional<std::vector<FileSum>> parse_checksums(std::string_view text, std::string_view origin,
                                                    std::string& error) {
    std::vector<FileSum> out;
    std::set<std::string, std::less<>> seen;
    const bool ok = for_each_line(text, origin, error, [&](std::vector<std::string>& w, const std::string& where) {
        FileSum sum;
        const char* crc_end = w.size() == 3 ? w[2].data() + w[2].size() : nullptr;
        if (w.size() != 3 || !parse_number(w[1], sum.size) || w[2].size() != 8 ||
            std::from_chars(w[2].data(), crc_end, sum.crc, 16).ptr != crc_end) {
            error = where + "expected 'path size crc32' (the CRC-32 as 8 hex digits)";
            return false;
        }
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
    if (out.empty()) {
        error = std::string(origin) + ": lists no file";
        return std::nullopt;
    }
    return out;
}

std::optional<Checksums> Checksums::load(const std::filesystem::path& media_dir, std::string& error) {
    const std::filesystem::path list = media_dir / "checksums.txt";
    auto text = read_text_file(list, error);
    if (!text) return std::nullopt;
    auto sums = parse_checksums(*text, list.string(), error);
    if (!sums) return std::nullopt;
    return Checksums(media_dir, std::move(*sums));
}

Checksums::Checksums(std::filesystem::path media_dir, std::vector<FileSum> files)
    : media_dir_(std::move(media_dir)), files_(std::move(files)) {
    for (std::size_t i = 0; i < files_.size(); ++i) index_.emplace(normal(files_[i].path), i);
}

const FileSum* Checksums::find(std::string_view file) const {
    auto it = index_.find(normal(file));
    return it == index_.end() ? nullptr : &files_[it->second];
}

std::string Checksums::compare(const FileSum& sum, std::uint64_t size, std::uint32_t crc) const {
    const std::string path = (media_dir_ / sum.path).string();
    if (size != sum.size)
        return path + ": damaged: " + std::to_string(size) + " bytes, but checksums.txt lists " +
               std::to_string(sum.size);
    if (crc != sum.crc)
        return path + ": damaged: its CRC-32 is " + hex(crc) + ", but checksums.txt lists " +
               hex(sum.crc);
    return {};
}

std::string Checksums::compare(std::string_view file, std::span<const unsigned char> bytes) const {
    const FileSum* sum = find(file);
    return sum ? compare(*sum, bytes.size(), crc32(bytes)) : std::string();
}

std::string Checksums::check(const FileSum& sum, std::span<unsigned char> buffer) const {
    const std::filesystem::path path = media_dir_ / sum.path;
    ReadError why;
    std::unique_ptr<Reader> file = open_file(path, why);
    if (!file) return path.string() + ": " + why.reason;
    if (file->size() != sum.size) return compare(sum, file->size(), 0);
    std::uint32_t crc = 0;
    for (std::uint64_t at = 0; at < sum.size;) {
        const std::int64_t got = file->read_at(at, buffer);
        if (got <= 0) return path.string() + ": cannot be read to its end";
        crc = crc32(buffer.first(static_cast<std::size_t>(got)), crc);
        at += static_cast<std::uint64_t>(got);
    }
    return compare(sum, sum.size, crc);
}

std::string check_install(const std::filesystem::path& media_dir) {
    std::string error;
    auto sums = Checksums::load(media_dir, error);
    if (!sums) return error;
    constexpr std::size_t block = 256 * 1024;  // a few reads per recording, little memory
    auto buffer = std::make_unique<unsigned char[]>(block);
    for (const FileSum& sum : sums->files())
        if (std::string fault = sums->check(sum, {buffer.get(), block}); !fault.empty())
            return fault;
    return {};
}

}  // namespace brisamo::media
