// Ogg Vorbis over bytes in memory: libvorbisfile's callbacks read from a span, and a page walk
// with libogg checks a file from end to end at load time, which costs a checksum pass but no
// decoding, so a damaged or truncated recording is refused before the app starts.
#include "engine/audio/vorbis_stream.hpp"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brisamo::audio {

namespace {

std::size_t read_cb(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto& r = *static_cast<VorbisReader*>(source);
    if (size == 0) return 0;
    std::size_t left = r.bytes.size() - r.offset;
    std::size_t n = std::min(count, left / size);
    std::memcpy(ptr, r.bytes.data() + r.offset, n * size);
    r.offset += n * size;
    return n;
}

int seek_cb(void* source, ogg_int64_t offset, int whence) {
    auto& r = *static_cast<VorbisReader*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r.offset)
                                            : static_cast<ogg_int64_t>(r.bytes.size());
    ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(r.bytes.size())) return -1;
    r.offset = static_cast<std::size_t>(target);
    return 0;
}

long tell_cb(void* source) { return static_cast<long>(static_cast<VorbisReader*>(source)->offset); }

int close_cb(void*) { return 0; }

const ov_callbacks memory_callbacks{read_cb, seek_cb, close_cb, tell_cb};

// The page walk: every byte must belong to an intact page of one logical stream, the page
// numbers must run without a gap, and the last page must close the stream.
std::string check_pages(std::span<const unsigned char> bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::string error;
    std::size_t fed = 0;
    std::size_t consumed = 0;
    long pages = 0;
    long serial = 0;
    long expected_page = 0;
    bool ended = false;
    constexpr std::size_t chunk = 1 << 16;
    while (error.empty()) {
        ogg_page page;
        int got = ogg_sync_pageseek(&sync, &page);
        if (got < 0) {
            error = pages == 0 ? "not an Ogg Vorbis file"
                               : "damaged: bad data at byte " + std::to_string(consumed);
            break;
        }
        if (got == 0) {
            if (fed == bytes.size()) {
                if (consumed < bytes.size())
                    error = "damaged: truncated (the last page is incomplete)";
                break;
            }
            std::size_t n = std::min(chunk, bytes.size() - fed);
            char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
            std::memcpy(buffer, bytes.data() + fed, n);
            ogg_sync_wrote(&sync, static_cast<long>(n));
            fed += n;
            continue;
        }
        consumed += static_cast<std::size_t>(got);
        if (pages == 0) serial = ogg_page_serialno(&page);
        if (ended || ogg_page_serialno(&page) != serial)
            error = "more than one stream in the file (chained or multiplexed)";
        else if (ogg_page_pageno(&page) != expected_page)
            error = "damaged: page " + std::to_string(expected_page) + " is missing";
        ended = ogg_page_eos(&page) != 0;
        ++pages;
        ++expected_page;
    }
    if (error.empty() && !ended) error = "damaged: truncated (no end-of-stream page)";
    ogg_sync_clear(&sync);
    return error;
}

std::string open_error(int code) {
    switch (code) {
    case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "damaged: the Vorbis headers do not decode";
    default: return "damaged: cannot open the Vorbis stream";
    }
}

}  // namespace

std::string inspect_vorbis(std::span<const unsigned char> bytes, StreamInfo& info) {
    if (bytes.empty()) return "empty file";
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0)
        return "not an Ogg Vorbis file";
    std::string error = check_pages(bytes);
    if (!error.empty()) return error;

    VorbisReader reader;
    int code = reader.open_code(bytes);
    if (code != 0) return open_error(code);
    OggVorbis_File& file = reader.file();
    if (ov_streams(&file) != 1) return "more than one stream in the file (chained)";
    const vorbis_info* vi = ov_info(&file, -1);
    if (!vi) return "damaged: no stream information";
    if (vi->channels < 1 || vi->channels > 2)
        return std::to_string(vi->channels) + " channels; only mono and stereo are played";
    if (vi->rate != 48000)
        return "sample rate " + std::to_string(vi->rate) + " Hz; only 48000 Hz is played";
    ogg_int64_t frames = ov_pcm_total(&file, -1);
    if (frames <= 0) return "no audio in the stream";
    info.channels = vi->channels;
    info.rate = vi->rate;
    info.frames = frames;
    return "";
}

VorbisReader::~VorbisReader() { close(); }

int VorbisReader::open_code(std::span<const unsigned char> data) {
    close();
    bytes = data;
    offset = 0;
    int code = ov_open_callbacks(this, &file_, nullptr, 0, memory_callbacks);
    if (code != 0) return code;
    open_ = true;
    const vorbis_info* vi = ov_info(&file_, -1);
    channels_ = vi ? vi->channels : 0;
    return 0;
}

bool VorbisReader::open(std::span<const unsigned char> data) { return open_code(data) == 0; }

void VorbisReader::close() {
    if (open_) ov_clear(&file_);
    open_ = false;
}

bool VorbisReader::seek(std::int64_t frame) {
    if (!open_) return false;
    if (ov_pcm_seek(&file_, frame) == 0 && ov_pcm_tell(&file_) == frame) return true;
    // In a stream whose first granule position is not zero, libvorbisfile (1.3.7) puts a seek
    // that falls within about a block of a page's end too early, and then reports a position
    // that is not the one asked for. Land somewhat earlier where it is right, or at the very
    // beginning, and decode forward to the frame.
    for (std::int64_t back : {std::int64_t{4096}, std::int64_t{65536}}) {
        const std::int64_t from = std::max<std::int64_t>(0, frame - back);
        if (ov_pcm_seek(&file_, from) == 0 && ov_pcm_tell(&file_) == from)
            return skip(frame - from);
    }
    return ov_raw_seek(&file_, 0) == 0 && skip(frame);
}

bool VorbisReader::skip(std::int64_t frames) {
    float discard[2 * 1024];
    while (frames > 0) {
        long got = read_stereo(discard, static_cast<long>(std::min<std::int64_t>(frames, 1024)));
        if (got <= 0) return false;
        frames -= got;
    }
    return true;
}

long VorbisReader::read_stereo(float* out, long max_frames) {
    if (!open_ || channels_ < 1 || channels_ > 2) return -1;
    long done = 0;
    while (done < max_frames) {
        float** pcm = nullptr;
        int link = 0;
        long got = ov_read_float(&file_, &pcm, static_cast<int>(std::min(max_frames - done, 4096L)),
                                 &link);
        if (got < 0) return -1;
        if (got == 0) break;
        float* dst = out + 2 * done;
        const float* left = pcm[0];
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
