/*
 * Reads and writes files through POSIX calls and reports failures as values. open_file checks what
 * a path names and wraps the descriptor in a Reader, which read_file then uses to fetch a bounded
 * file whole; memory_reader offers the same interface over shared bytes. Writing goes the other
 * way, through a temporary file that takes the final name only once every step has succeeded.
 * Errors are read from errno, so it has to be used before another call can overwrite it.
 */
#include "engine/media/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brisamo::media {

namespace {

// ENOTDIR counts as missing too: when a parent in the path is a plain file, nothing can exist
// below it.
ReadError error_from(int code) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return {ReadError::Kind::missing, "missing"};
        case EACCES:
        case EPERM:
            return {ReadError::Kind::permission, "permission denied"};
        default:
            return {ReadError::Kind::failed, std::strerror(code)};
    }
}

const ReadError not_regular{ReadError::Kind::not_regular, "not a regular file"};

// Owns the descriptor and closes it on destruction; copying is deleted because two owners would
// close the same number twice. The size is the one taken at opening and does not follow later
// changes to the file.
class FileReader final : public Reader {
  public:
    FileReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileReader() override { ::close(fd_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    std::uint64_t size() const override { return size_; }

    // pread may return fewer bytes than asked, so the loop goes on until the span is full or the
    // file ends. It takes its own offset and leaves the descriptor's position alone, so reads at
    // different offsets do not disturb each other.
    std::int64_t read_at(std::uint64_t offset, std::span<unsigned char> into) override {
        std::size_t done = 0;
        while (done < into.size()) {
            ssize_t got = ::pread(fd_, into.data() + done, into.size() - done,
                                  static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return -1;
            if (got == 0) break;  // the end of the file
            done += static_cast<std::size_t>(got);
        }
        return static_cast<std::int64_t>(done);
    }

  private:
    int fd_;
    std::uint64_t size_;
};

class MemoryReader final : public Reader {
  public:
    explicit MemoryReader(std::shared_ptr<const std::vector<unsigned char>> bytes)
        : bytes_(std::move(bytes)) {}

    std::uint64_t size() const override { return bytes_ ? bytes_->size() : 0; }

    std::int64_t read_at(std::uint64_t offset, std::span<unsigned char> into) override {
        // This test comes first so that the subtraction below cannot wrap round, and it also
        // covers a null `bytes_`, whose size is 0. With 10 bytes, offset 8 and room for 4, min(4,
        // 2) copies 2.
        if (offset >= size()) return 0;
        const std::size_t n = std::min<std::uint64_t>(into.size(), size() - offset);
        std::copy_n(bytes_->data() + offset, n, into.data());
        return static_cast<std::int64_t>(n);
    }

  private:
    std::shared_ptr<const std::vector<unsigned char>> bytes_;
};

}  // namespace

std::unique_ptr<Reader> open_file(const std::filesystem::path& path, ReadError& error) {
    // A FIFO would block the open until a writer came, a device could be read for ever: the
    // kind is checked before opening, and again on what was opened, in case the file was
    // replaced in between (the open does not wait on a FIFO, whose reads then find nothing).
    // A NUL would end the name the system sees early, so another file would be opened.
    if (path.native().find('\0') != std::string::npos) {
        error = {ReadError::Kind::failed, "the path holds a NUL byte"};
        return nullptr;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = error_from(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = not_regular;
        return nullptr;
    }
    int fd = -1;
    do {
        // O_CLOEXEC keeps the descriptor from passing to a program started with exec.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = error_from(errno);
        return nullptr;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = not_regular;
        return nullptr;
    }
    error = {};
    return std::make_unique<FileReader>(fd, static_cast<std::uint64_t>(info.st_size));
}

std::unique_ptr<Reader> memory_reader(std::shared_ptr<const std::vector<unsigned char>> bytes) {
    return std::make_unique<MemoryReader>(std::move(bytes));
}

std::string write_whole_file(const std::filesystem::path& path,
                             std::span<const unsigned char> bytes) {
    auto failed = [&](const char* what, int code) {
        return path.string() + ": cannot be written (" + what + ": " + std::strerror(code) + ")";
    };
    if (path.native().find('\0') != std::string::npos)
        return path.string() + ": cannot be written (the path holds a NUL byte)";
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return path.string() + ": cannot be written (not a regular file)";
    std::filesystem::path part = path;
    // The temporary file lies in the same folder because rename cannot cross file systems, and the
    // process id keeps two processes writing the same path off each other's temporary file.
    part += ".part-" + std::to_string(::getpid());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed("open", errno);
    std::string error;
    for (std::size_t done = 0; done < bytes.size() && error.empty();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is reported as EIO, since retrying it could loop for ever.
        if (n <= 0)
            error = failed("write", n < 0 ? errno : EIO);
        else
            done += static_cast<std::size_t>(n);
    }
    // A file system may take the data and find no room for it only when it is flushed.
    if (error.empty() && ::fsync(fd) != 0 && errno != EINVAL) error = failed("flush", errno);
    // The close runs after a failed write as well, so the descriptor is not leaked, but the first
    // error is the one kept.
    if (::close(fd) != 0 && error.empty()) error = failed("close", errno);
    if (error.empty() && ::rename(part.c_str(), path.c_str()) != 0) error = failed("rename", errno);
    if (!error.empty()) ::unlink(part.c_str());
    return error;
}

std::optional<std::vector<unsigned char>> read_file(const std::filesystem::path& path,
                                                    std::uint64_t limit, ReadError& error) {
    std::unique_ptr<Reader> file = open_file(path, error);
    if (!file) return std::nullopt;
    // The size is tested before the vector is allocated; a file of exactly `limit` bytes passes.
    if (file->size() > limit) {
        error = {ReadError::Kind::too_large, "larger than " + std::to_string(limit >> 10) +
                                                 " KiB (" + std::to_string(file->size()) +
                                                 " bytes)"};
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file->size()));
    const std::int64_t got = file->read_at(0, bytes);
    if (got != static_cast<std::int64_t>(bytes.size())) {
        // errno still holds the reason from pread here: `file` closes its descriptor only when the
        // function returns.
        error = got < 0 ? error_from(errno)
                        : ReadError{ReadError::Kind::failed, "changed while it was read"};
        return std::nullopt;
    }
    return bytes;
}

}  // namespace brisamo::media
