// DEFLATE decoder (RFC 1951) with the optional zlib wrapper (RFC 1950) and the Deflate64
// variant (ZIP method 9: 64 KiB window, length code 285 with 16 extra bits, distance codes
// 30 and 31). Resumable: the caller hands in input and output windows and calls Inflate
// until it reports the end; the decoder never touches files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvix::codecs {

// Status codes of the decoder (the values are part of the interface).
enum InflateStatus : int {
  kInflateOk = 0,
  kInflateStreamEnd = 1,
  kInflateNeedDict = 2,
  kInflateStreamError = -2,
  kInflateDataError = -3,
  kInflateMemError = -4,
  kInflateBufError = -5,
  kInflateVersionError = -6,
};

// Flush modes for Inflate. With kInflateFinish a call that does not reach the end of the
// stream returns kInflateBufError even when it made progress.
inline constexpr int kInflateNoFlush = 0;
inline constexpr int kInflateFinish = 4;

// ZIP method 8 or 9. The mode belongs to one decoding: it is read by InflateInit.
enum class InflateMode : uint8_t { Deflate, Deflate64 };

struct InflateState;

// The stream record: one per decoding.
struct InflateStream {
  const uint8_t* next_in = nullptr;  // next compressed bytes
  uint32_t avail_in = 0;
  uint64_t total_in = 0;        // compressed bytes consumed since init or reset
  uint8_t* next_out = nullptr;  // where decoded bytes go
  uint32_t avail_out = 0;
  uint64_t total_out = 0;  // decoded bytes produced since init or reset
  uint32_t adler = 0;      // Adler-32 of the output (wrapped mode), or the preset dictionary id
  InflateMode mode = InflateMode::Deflate;
  InflateState* state = nullptr;
};

// window_bits < 0 selects raw DEFLATE (no wrapper, no Adler-32); its absolute value is the
// window exponent, raised by one in Deflate64 mode, and must be 8..15 (8..16 in Deflate64
// mode). record_size must be sizeof(InflateStream).
int InflateInit(InflateStream* strm, int window_bits, size_t record_size = sizeof(InflateStream));

// Decodes as much as the input and output windows allow. Returns kInflateOk after progress,
// kInflateStreamEnd at the end of the stream, kInflateBufError when no progress was possible
// (or, with kInflateFinish, when the end was not reached), kInflateDataError for corrupt data
// (and on every later call), kInflateNeedDict when a zlib header asks for a preset
// dictionary (not supported: later calls return kInflateStreamError).
int Inflate(InflateStream* strm, int flush);

// Starts a new stream with the same mode and window allocation; totals are cleared and the
// previous stream's window is never readable by the next.
int InflateReset(InflateStream* strm);

// Releases the state; kInflateStreamError when there is none.
int InflateEnd(InflateStream* strm);

// Adler-32 (RFC 1950 8.2), continued from `adler` (1 for a new stream).
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size);

}  // namespace orvix::codecs
