// The usual libvorbisenc loop: headers first, then blocks of analysed audio, each page appended
// to the output as soon as it is complete.
#include "engine/audio/vorbis_encode.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace brisamo::audio {

namespace {

// libogg keeps ownership of the page's memory and may reuse it on the next call on the stream, so
// both parts are copied out at once, header before body as they lie in a file.
void append(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<unsigned char> encode_vorbis(std::span<const float> interleaved, int channels,
                                         long rate, float quality) {
    std::vector<unsigned char> out;
    if (channels < 1 || channels > 2) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    // The encoder refuses some combinations of rate, channels and quality. Only `info` exists by
    // then, so it alone is cleared, and the empty vector tells the caller of the failure.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // Flushing, rather than pageout, forces the three headers onto pages of their own even though
    // they are short; Vorbis requires the first audio packet to begin a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(out, page);

    // Whole frames only: 5 stereo samples give 2 frames, and the odd sample is dropped.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    constexpr std::size_t block_frames = 1024;
    std::size_t done = 0;
    bool end = false;
    // The loop ends on the page flagged end-of-stream, not when the input runs out, because the
    // encoder still holds audio then. 2500 frames go in as 1024, 1024 and 452, and the next pass
    // writes 0.
    while (!end) {
        std::size_t n = std::min(block_frames, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // marks the end of the stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * static_cast<std::size_t>(channels) +
                                               static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // One write can complete no block or several, so each stage is drained before more audio
        // goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(out, page);
                    if (ogg_page_eos(&page)) end = true;
                }
            }
        }
    }

    // Torn down in reverse order of setup: the block refers to `dsp` and `dsp` to `info`, so
    // `info` must outlive both.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace brisamo::audio
