// Decoders for the ZIP methods that other tools write today, each over its reference library:
// BZip2 (method 12, libbz2), LZMA (14, liblzma), Zstandard (93, libzstd) and XZ (95, liblzma).
// They sit behind the same resumable interface as the Shrink, Reduce and Implode decoders, so
// that an entry stream drives all of them alike, but unlike those they find their own end:
// each format marks it (LZMA may instead stop at the recorded size, see below).
//
// A library's complaint about the data is kCorrupt; input that ends before the stream does is
// kTruncated. Memory a stream asks for is bounded: an LZMA dictionary never exceeds the
// entry's recorded size, an XZ stream that needs more than 256 MiB or a Zstandard frame with a
// window past 128 MiB is refused as corrupt.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/codecs/legacy_zip_codec.h"

namespace orvix::codecs {

inline constexpr uint16_t kZipMethodBzip2 = 12;
inline constexpr uint16_t kZipMethodLzma = 14;
inline constexpr uint16_t kZipMethodZstd = 93;
inline constexpr uint16_t kZipMethodXz = 95;

// General-purpose flag bit 1 of an LZMA entry: its data ends with the end-of-stream marker.
inline constexpr uint16_t kZipLzmaEosFlag = 0x0002;

bool IsLibraryMethod(uint16_t method);

// The decoder for one of the methods above (nullptr for any other). flags are the entry's
// general-purpose flags and out_size its recorded plain size (-1: not known), both read by
// LZMA only: its data ends with the end marker when the flag says so, else at out_size (and
// must have the marker after all when the size is not known). Throws std::bad_alloc when the
// library has no memory for its state.
std::unique_ptr<LegacyZipDecoder> MakeLibraryDecoder(uint16_t method, uint16_t flags, int64_t out_size);

}  // namespace orvix::codecs
