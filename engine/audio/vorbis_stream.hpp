// Reading Ogg Vorbis from storage, a block at a time: a load-time check of a whole file (page
// structure, headers, format) that also notes every block's CRC-32, and a streaming reader
// that decodes one voice's audio as 48 kHz stereo float with sample-exact seeking, and checks
// every block it reads against the CRC-32 noted at load, so that a file changed on storage
// after loading is refused instead of decoded into noise. Main thread only; the mixer never
// calls into here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "engine/media/storage.hpp"

namespace brisamo::audio {

// The unit in which a recording is read and checked: small, so that a seek, which reads a few
// places of the file, checks little more than it needs.
inline constexpr std::size_t stream_block_bytes = 8192;

struct StreamInfo {
    int channels = 0;
    long rate = 0;
    std::int64_t frames = 0;            // the stream's length in sample frames
    std::uint64_t size = 0;             // the file's size in bytes
    std::vector<std::uint32_t> blocks;  // the CRC-32 of every stream_block_bytes of the file
};

// Checks a whole compressed file, reading it once from end to end: every Ogg page present and
// intact (checksums, sequence, an end-of-stream page last), one logical stream, Vorbis headers
// that decode, 48 kHz, mono or stereo, some audio. Returns "" and fills `info`, or says what is
// wrong (without the file name).
std::string inspect_vorbis(media::Reader& file, StreamInfo& info);

// Decodes one stream. Not copyable or movable: the decoder keeps a pointer to it. Its block
// buffer is made once, with the reader.
class VorbisReader {
  public:
    VorbisReader();
    ~VorbisReader();
    VorbisReader(const VorbisReader&) = delete;
    VorbisReader& operator=(const VorbisReader&) = delete;

    // Opens the stream in `file`, which must stay open while this reads it. With `blocks`
    // (from inspect_vorbis), every block read is checked against them. 0, or libvorbisfile's
    // error code.
    int open_code(media::Reader& file, std::span<const std::uint32_t> blocks);
    bool open(media::Reader& file, std::span<const std::uint32_t> blocks) {
        return open_code(file, blocks) == 0;
    }
    // The same over bytes in memory, which it keeps referring to (benchmarks).
    bool open(std::span<const unsigned char> bytes);
    OggVorbis_File& file() { return file_; }
    void close();
    bool is_open() const { return open_; }
    bool seek(std::int64_t frame);  // exact to the sample; false on failure
    // Decodes up to `max_frames` frames into `out` as interleaved stereo (mono goes to both
    // channels). Returns the frames written, 0 at the end of the stream, -1 on damaged data.
    long read_stereo(float* out, long max_frames);
    // Why the file could not be read as it was at load time ("changed on storage ..."); empty
    // when it could.
    const std::string& fault() const { return fault_; }

    // libvorbisfile's callbacks: the stream's bytes, served from the current block.
    std::size_t read_bytes(void* into, std::size_t bytes);
    int seek_bytes(std::int64_t offset, int whence);
    long tell_bytes() const { return static_cast<long>(offset_); }

  private:
    bool skip(std::int64_t frames);  // decodes and drops `frames` frames
    bool load_block(std::uint64_t index);

    OggVorbis_File file_{};
    bool open_ = false;
    int channels_ = 0;

    media::Reader* source_ = nullptr;
    std::unique_ptr<media::Reader> own_source_;  // open(bytes) only
    std::span<const std::uint32_t> blocks_;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;
    std::unique_ptr<unsigned char[]> block_;
    std::uint64_t block_index_ = UINT64_MAX;  // which block `block_` holds
    std::size_t block_length_ = 0;
    std::string fault_;
};

}  // namespace brisamo::audio
