// Encoding float PCM as Ogg Vorbis in memory, so tests and benchmarks can make recordings of
// known content (tones, sweeps) without media files.
#pragma once

#include <span>
#include <vector>

namespace brisamo::audio {

// Encodes interleaved samples of `channels` channels (1 or 2) at `rate` Hz with VBR quality
// `quality` (-0.1 … 1.0). Returns the bytes of a complete Ogg Vorbis file, empty on failure.
std::vector<unsigned char> encode_vorbis(std::span<const float> interleaved, int channels,
                                         long rate, float quality = 0.6f);

}  // namespace brisamo::audio
