// Reading Ogg Vorbis held in memory: a load-time check of a whole file (page structure, headers,
// format) and a streaming reader that decodes one voice's audio a block at a time, as 48 kHz
// stereo float, with sample-exact seeking. Main thread only; the mixer never calls into here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <vorbis/vorbisfile.h>

namespace brisamo::audio {

struct StreamInfo {
    int channels = 0;
    long rate = 0;
    std::int64_t frames = 0;  // the stream's length in sample frames
};

// Checks a whole compressed file: every Ogg page present and intact (checksums, sequence, an
// end-of-stream page last), one logical stream, Vorbis headers that decode, 48 kHz, mono or
// stereo, some audio. Returns "" and fills `info`, or says what is wrong (without the file name).
std::string inspect_vorbis(std::span<const unsigned char> bytes, StreamInfo& info);

// Decodes one stream from memory. Not copyable or movable: the decoder keeps a pointer to it.
class VorbisReader {
public:
    VorbisReader() = default;
    ~VorbisReader();
    VorbisReader(const VorbisReader&) = delete;
    VorbisReader& operator=(const VorbisReader&) = delete;

    bool open(std::span<const unsigned char> bytes);  // false when the headers do not decode
    int open_code(std::span<const unsigned char> bytes);  // 0, or libvorbisfile's error code
    OggVorbis_File& file() { return file_; }
    void close();
    bool is_open() const { return open_; }
    bool seek(std::int64_t frame);  // exact to the sample; false on failure
    // Decodes up to `max_frames` frames into `out` as interleaved stereo (mono goes to both
    // channels). Returns the frames written, 0 at the end of the stream, -1 on damaged data.
    long read_stereo(float* out, long max_frames);

    // The compressed bytes and how far the decoder has read in them; the callbacks use these.
    std::span<const unsigned char> bytes;
    std::size_t offset = 0;

private:
    bool skip(std::int64_t frames);  // decodes and drops `frames` frames

    OggVorbis_File file_{};
    bool open_ = false;
    int channels_ = 0;
};

}  // namespace brisamo::audio
