// The committed recordings as the app hears them, for the tests that measure them: a file of
// media/snd/ decoded to its last sample by the engine's own Vorbis reader, one channel.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/vorbis_stream.hpp"

namespace brisamo::recordings {

// The reader gives stereo with both channels alike; the left one is kept. On failure returns
// nothing and sets `error` to one line naming the file.
inline std::vector<float> decode_mono(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    audio::VorbisReader reader;
    if (bytes.empty() || !reader.open(bytes)) {
        error = path.string() + ": does not decode";
        return {};
    }
    std::vector<float> mono, block(2 * 4096);
    for (long got; (got = reader.read_stereo(block.data(), 4096)) != 0;) {
        if (got < 0) {
            error = path.string() + ": damaged audio";
            return {};
        }
        for (long i = 0; i < got; ++i) mono.push_back(block[static_cast<std::size_t>(2 * i)]);
    }
    return mono;
}

}  // namespace brisamo::recordings
