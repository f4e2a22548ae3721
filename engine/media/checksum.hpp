// CRC-32, the checksum of PNG chunks and of the install's own list of files (checksums.txt):
// the ISO 3309 polynomial (0xEDB88320, reflected), the same value as zlib's crc32() and
// Python's zlib.crc32(), which the media pipeline writes it with. libdeflate computes it, in
// every build (the web build links a WebAssembly libdeflate of its own, scripts/web-setup),
// with the processor's carry-less multiply where it has one.
#pragma once

#include <cstdint>
#include <span>

namespace brisamo::media {

// The CRC-32 of `bytes`, continuing from `crc` (the CRC-32 of the bytes before them; 0 to
// start), so a file can be checked a block at a time.
std::uint32_t crc32(std::span<const unsigned char> bytes, std::uint32_t crc = 0);

}  // namespace brisamo::media
