// Ogg Vorbis from storage: libvorbisfile's callbacks read a block of the file at a time through
// a media::Reader, and a page walk with libogg checks a file from end to end at load time, which
// costs one read and a checksum pass but no decoding, so a damaged or truncated recording is
// refused before the app starts.
#include "engine/audio/vorbis_stream.hpp"

#include <ogg/ogg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/media/checksum.hpp"

namespace brisamo::audio {

namespace {

// Checks a compressed recording once, then decodes it through a one-block cache. The check notes a
// checksum per block, and the same list given to the reader lets it recognise content that has
// changed since. Decoding pulls its data: libvorbisfile calls the C callbacks, whose source
// pointer is the reader itself, and bytes come from the current block until the offset leaves it.
// A failed load leaves its reason in `fault_`, which seeking and decoding consult to tell a
// storage failure from an ordinary end. A stream has to be opened before it can be sought or
// decoded.
std::size_t read_cb(void* ptr, std::size_t size, std::size_t count, void* source) {
    if (size == 0) return 0;
    auto& r = *static_cast<VorbisReader*>(source);
    return r.read_bytes(ptr, size * count) / size;
}

int seek_cb(void* source, ogg_int64_t offset, int whence) {
    return static_cast<VorbisReader*>(source)->seek_bytes(offset, whence);
}

long tell_cb(void* source) {
    return static_cast<VorbisReader*>(source)->tell_bytes();
}

// ov_clear calls this, but the media::Reader belongs to whoever opened the stream, so there is
// nothing to close here.
int close_cb(void*) {
    return 0;
}

// The order is the one ov_callbacks declares: read, seek, close, tell.
const ov_callbacks block_callbacks{read_cb, seek_cb, close_cb, tell_cb};

// Bytes in memory that the caller keeps, read in place.
class SpanReader final : public media::Reader {
  public:
    explicit SpanReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::int64_t read_at(std::uint64_t offset, std::span<unsigned char> into) override {
        // Also keeps the unsigned subtraction below from wrapping. A read that crosses the end is
        // shortened, and one at or past it gives 0.
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = std::min<std::uint64_t>(into.size(), bytes_.size() - offset);
        std::copy_n(bytes_.data() + offset, n, into.data());
        return static_cast<std::int64_t>(n);
    }

  private:
    std::span<const unsigned char> bytes_;
};

// The page walk: every byte must belong to an intact page of one logical stream, the page
// numbers must run without a gap, and the last page must close the stream. The file is read
// once, a block at a time, and each block's CRC-32 noted in `blocks`.
std::string check_pages(media::Reader& file, std::vector<std::uint32_t>& blocks) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::string error;
    const std::uint64_t size = file.size();
    std::uint64_t fed = 0;
    std::size_t consumed = 0;
    long pages = 0;
    long serial = 0;
    long expected_page = 0;
    bool ended = false;
    blocks.clear();
    // Rounds up so that a partial last block has its entry: 20000 bytes give 28191 / 8192 = 3
    // blocks, the last of 3616 bytes.
    blocks.reserve(static_cast<std::size_t>((size + stream_block_bytes - 1) / stream_block_bytes));
    while (error.empty()) {
        ogg_page page;
        int got = ogg_sync_pageseek(&sync, &page);
        // A negative result means libogg skipped bytes to look for a page. `consumed` counts the
        // bytes of whole pages so far, so it is the offset where the bad data begins.
        if (got < 0) {
            error = pages == 0 ? "not an Ogg Vorbis file"
                               : "damaged: bad data at byte " + std::to_string(consumed);
            break;
        }
        if (got == 0) {
            // libogg wants more data but the file has been fed completely. Bytes not yet consumed
            // are then the start of a page that never finishes.
            if (fed == size) {
                if (consumed < size) error = "damaged: truncated (the last page is incomplete)";
                break;
            }
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(stream_block_bytes, size - fed));
            auto* buffer =
                reinterpret_cast<unsigned char*>(ogg_sync_buffer(&sync, static_cast<long>(n)));
            if (file.read_at(fed, {buffer, n}) != static_cast<std::int64_t>(n)) {
                error = "cannot be read to its end";
                break;
            }
            // Each read starts at a multiple of the block size and must be full, so entry i covers
            // the same bytes that load_block(i) reads later.
            blocks.push_back(media::crc32({buffer, n}));
            ogg_sync_wrote(&sync, static_cast<long>(n));
            fed += n;
            continue;
        }
        consumed += static_cast<std::size_t>(got);
        if (pages == 0) serial = ogg_page_serialno(&page);
        // `ended` still describes the previous page here, so a page that follows an end-of-stream
        // page is refused even with the same serial number.
        if (ended || ogg_page_serialno(&page) != serial)
            error = "more than one stream in the file (chained or multiplexed)";
        else if (ogg_page_pageno(&page) != expected_page)
            error = "damaged: page " + std::to_string(expected_page) + " is missing";
        ended = ogg_page_eos(&page) != 0;
        ++pages;
        ++expected_page;
    }
    if (error.empty() && !ended) error = "damaged: truncated (no end-of-stream page)";
    // Errors leave the loop by break or by its condition instead of returning, so libogg's buffer
    // is released on each path.
    ogg_sync_clear(&sync);
    return error;
}

std::string open_error(int code) {
    switch (code) {
        case OV_ENOTVORBIS:
            return "not an Ogg Vorbis file";
        case OV_EVERSION:
            return "unsupported Vorbis version";
        case OV_EBADHEADER:
            return "damaged: the Vorbis headers do not decode";
        default:
            return "damaged: cannot open the Vorbis stream";
    }
}

}  // namespace

// Cheap tests come first: size, then the four magic bytes, then the full page walk, and the
// decoder is opened only on a file that passed. `size` and `blocks` may be filled even when an
// error is returned; channels, rate and frames are set only on success.
std::string inspect_vorbis(media::Reader& file, StreamInfo& info) {
    info.size = file.size();
    if (info.size == 0) return "empty file";
    unsigned char magic[4] = {};
    if (file.read_at(0, magic) != 4 || std::memcmp(magic, "OggS", 4) != 0)
        return "not an Ogg Vorbis file";
    std::string error = check_pages(file, info.blocks);
    if (!error.empty()) return error;

    VorbisReader reader;
    // Opening with the blocks just noted means the header reads are already compared with the page
    // walk's checksums.
    int code = reader.open_code(file, info.blocks);
    if (code != 0) return open_error(code);
    OggVorbis_File& vf = reader.file();
    if (ov_streams(&vf) != 1) return "more than one stream in the file (chained)";
    const vorbis_info* vi = ov_info(&vf, -1);
    if (!vi) return "damaged: no stream information";
    if (vi->channels < 1 || vi->channels > 2)
        return std::to_string(vi->channels) + " channels; only mono and stereo are played";
    if (vi->rate != 48000)
        return "sample rate " + std::to_string(vi->rate) + " Hz; only 48000 Hz is played";
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    if (frames <= 0) return "no audio in the stream";
    info.channels = vi->channels;
    info.rate = vi->rate;
    info.frames = frames;
    return "";
}

VorbisReader::VorbisReader() : block_(new unsigned char[stream_block_bytes]) {}

VorbisReader::~VorbisReader() {
    close();
}

// The reader's state is set before ov_open_callbacks because that call already reads and seeks
// through it. On failure libvorbisfile clears its own state, and `open_` stays false so that
// close() does not clear it again.
int VorbisReader::open_code(media::Reader& file, std::span<const std::uint32_t> blocks) {
    close();
    source_ = &file;
    blocks_ = blocks;
    size_ = file.size();
    offset_ = 0;
    block_index_ = UINT64_MAX;
    fault_.clear();
    int code = ov_open_callbacks(this, &file_, nullptr, 0, block_callbacks);
    if (code != 0) return code;
    open_ = true;
    const vorbis_info* vi = ov_info(&file_, -1);
    channels_ = vi ? vi->channels : 0;
    return 0;
}

bool VorbisReader::open(std::span<const unsigned char> bytes) {
    auto source = std::make_unique<SpanReader>(bytes);
    const bool ok = open_code(*source, {}) == 0;
    // Stored only now because open_code first closes the previous stream, whose source must live
    // until then. Moving the pointer does not move the object, so `source_` stays valid.
    own_source_ = std::move(source);
    return ok;
}

// Leaves `fault_` alone, so the reason for a failure can still be read after closing; the next
// open_code clears it.
void VorbisReader::close() {
    if (open_) ov_clear(&file_);
    open_ = false;
    source_ = nullptr;
    block_index_ = UINT64_MAX;
}

// Needs `index` to start inside the file, which read_bytes ensures by testing `offset_ < size_`.
// For 20000 bytes, block 2 begins at 16384 and has length 3616.
bool VorbisReader::load_block(std::uint64_t index) {
    const std::uint64_t begin = index * stream_block_bytes;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(stream_block_bytes, size_ - begin));
    const std::int64_t got = source_->read_at(begin, {block_.get(), length});
    if (got != static_cast<std::int64_t>(length)) {
        fault_ = got < 0 ? "cannot be read at byte " + std::to_string(begin)
                         : "changed on storage since loading (it ends before byte " +
                               std::to_string(begin + length) + ")";
        return false;
    }
    // A block without a noted checksum is accepted unchecked, as for a stream opened from memory
    // with an empty list.
    if (index < blocks_.size() && media::crc32({block_.get(), length}) != blocks_[index]) {
        fault_ = "changed on storage since loading (bytes " + std::to_string(begin) + " to " +
                 std::to_string(begin + length - 1) + " differ)";
        return false;
    }
    block_index_ = index;
    block_length_ = length;
    return true;
}

// Copies across block borders: 500 bytes from offset 8000 take 192 from block 0 and 308 from block
// 1. Returns less than asked only at the end of the file or on failure.
std::size_t VorbisReader::read_bytes(void* into, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    while (done < bytes && offset_ < size_) {
        const std::uint64_t index = offset_ / stream_block_bytes;
        if (index != block_index_ && !load_block(index)) {
            errno = EIO;  // libvorbisfile reads "0 bytes and errno set" as a failed read
            // Zero is returned even if earlier blocks were already copied, since errno counts only
            // together with a zero result.
            return 0;
        }
        const std::size_t at = static_cast<std::size_t>(offset_ - index * stream_block_bytes);
        const std::size_t n = std::min(bytes - done, block_length_ - at);
        std::memcpy(out + done, block_.get() + at, n);
        done += n;
        offset_ += n;
    }
    return done;
}

int VorbisReader::seek_bytes(std::int64_t offset, int whence) {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(offset_)
                                                   : static_cast<std::int64_t>(size_);
    const std::int64_t target = base + offset;
    // The position just past the last byte is allowed, as seeking to the end needs it. A refused
    // seek leaves the offset unchanged.
    if (target < 0 || target > static_cast<std::int64_t>(size_)) return -1;
    offset_ = static_cast<std::uint64_t>(target);
    return 0;
}

bool VorbisReader::seek(std::int64_t frame) {
    if (!open_) return false;
    if (ov_pcm_seek(&file_, frame) == 0 && ov_pcm_tell(&file_) == frame) return true;
    // With the storage at fault, the fallbacks below would only read the same file again.
    if (!fault_.empty()) return false;
    // In a stream whose first granule position is not zero, libvorbisfile (1.3.7) puts a seek
    // that falls within about a block of a page's end too early, and then reports a position
    // that is not the one asked for. Land somewhat earlier where it is right, or at the very
    // beginning, and decode forward to the frame.
    for (std::int64_t back : {std::int64_t{4096}, std::int64_t{65536}}) {
        // For frame 5000 the first try lands on 904 and drops 4096 frames; the second would start
        // at 0 and drop 5000.
        const std::int64_t from = std::max<std::int64_t>(0, frame - back);
        if (ov_pcm_seek(&file_, from) == 0 && ov_pcm_tell(&file_) == from)
            return skip(frame - from);
    }
    // The last resort decodes everything before the frame, so its cost grows with the position.
    return ov_raw_seek(&file_, 0) == 0 && skip(frame);
}

bool VorbisReader::skip(std::int64_t frames) {
    float discard[2 * 1024];
    while (frames > 0) {
        long got = read_stereo(discard, static_cast<long>(std::min<std::int64_t>(frames, 1024)));
        // The stream ending before the target counts as failure too.
        if (got <= 0) return false;
        frames -= got;
    }
    return true;
}

// Loops because ov_read_float may hand over fewer frames than asked for; a short count therefore
// means the stream ended. On -1, frames already written to `out` by this call are not reported.
long VorbisReader::read_stereo(float* out, long max_frames) {
    if (!open_ || channels_ < 1 || channels_ > 2) return -1;
    long done = 0;
    while (done < max_frames) {
        float** pcm = nullptr;
        int link = 0;
        long got = ov_read_float(&file_, &pcm, static_cast<int>(std::min(max_frames - done, 4096L)),
                                 &link);
        if (got < 0) return -1;
        if (got == 0) {
            if (!fault_.empty()) return -1;  // the file, not the stream, ended
            break;
        }
        float* dst = out + 2 * done;
        const float* left = pcm[0];
        // For mono this is channel 0 again, so both sides get the same samples.
        const float* right = pcm[channels_ - 1];
        for (long i = 0; i < got; ++i) {
            dst[2 * i] = left[i];
            dst[2 * i + 1] = right[i];
        }
        done += got;
    }
    return done;
}

}  // namespace brisamo::audio
