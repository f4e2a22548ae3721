// Reading the media from storage. Every file of the media set that the app reads goes through
// here: it must be a regular file (a directory, a FIFO or a device is refused before it is
// opened, and the open itself never waits, so no read can hold start-up up for ever), it is
// read in bulk with a ceiling on its size, and every failure comes back as a value, the reason
// in a few words for the one-line error ("not a regular file", "permission denied"); nothing
// here throws.
//
// Recordings are not read whole: a Reader gives a file's bytes at any offset, and a voice
// streams from one. On the desktop and in the browser it is an open file (the web build's media
// lie in an in-memory file system that the same POSIX calls read); a phone build stands its
// asset storage behind the same two functions (Android: AAsset_getLength64 for size(),
// AAsset_seek64 and AAsset_read for read_at(); iOS: a file in the app's bundle, as here).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brisamo::media {

// Why a file cannot be read, or nothing.
struct ReadError {
    enum class Kind : std::uint8_t { none, missing, not_regular, permission, too_large, failed };
    Kind kind = Kind::none;
    std::string reason;  // "missing", "not a regular file", "permission denied", ...
    explicit operator bool() const { return kind != Kind::none; }
};

// One file (or asset) open for reading at any offset. Main thread only.
class Reader {
  public:
    virtual ~Reader() = default;
    // The size when it was opened.
    virtual std::uint64_t size() const = 0;
    // Reads up to `into.size()` bytes from `offset`: the count read, fewer only at the end of
    // the file, or -1 when the read fails.
    virtual std::int64_t read_at(std::uint64_t offset, std::span<unsigned char> into) = 0;
};

// Opens a regular file without ever waiting; nothing (and `error` says why) otherwise.
std::unique_ptr<Reader> open_file(const std::filesystem::path& path, ReadError& error);

// A Reader over bytes in memory: recordings made by tests, benchmarks and fuzzers.
std::unique_ptr<Reader> memory_reader(std::shared_ptr<const std::vector<unsigned char>> bytes);

// The whole of a regular file of at most `limit` bytes, read in one go; nothing (and `error`
// says why) otherwise.
std::optional<std::vector<unsigned char>> read_file(const std::filesystem::path& path,
                                                    std::uint64_t limit, ReadError& error);

// Writes `bytes` as the whole of the file `path` (a screenshot, a WAV): to a temporary name
// beside it first, every write checked and the data flushed to storage, then renamed over
// `path`, so that a full disk or any other failure leaves nothing partial behind, neither the
// temporary file nor a cut `path`. "" when it is written, else one line naming `path` and why.
// A `path` that exists and is not a regular file (a device, a FIFO) is refused: it could not
// be replaced by a rename, and replacing it is not what was asked.
std::string write_whole_file(const std::filesystem::path& path,
                             std::span<const unsigned char> bytes);

// Ceilings on what a file of the media set may hold before anything is allocated for it.
inline constexpr std::uint64_t text_file_limit = 1 << 20;      // a manifest or font metrics
inline constexpr std::uint64_t picture_file_limit = 32 << 20;  // one PNG

}  // namespace brisamo::media
