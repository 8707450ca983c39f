// Deterministic sample data for decoder tests: word-like text, structured binary, long runs.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace orvix::support {

// zlib's deflate as the oracle: data compressed at a level and strategy, raw (window bits -15)
// unless told otherwise. Empty when zlib refuses.
inline std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& data, int level, int strategy,
                                        int window_bits = -15) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, strategy) != Z_OK) return {};
  std::vector<uint8_t> out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(done ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

inline std::vector<uint8_t> TextSample(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ",     "archive ", "of ", "entries ", "and ",      "a ",
                                       "window ",  "decoder ", "is ", "fast ",    "password ", "\n",
                                       "deflate ", "zip ",     "to ", "with ",    "header, ",  "data. "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const char* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    for (const char* p = w; *p && out.size() < size; ++p) out.push_back(static_cast<uint8_t>(*p));
    if (rng() % 50 == 0) out.push_back(static_cast<uint8_t>('0' + rng() % 10));
  }
  return out;
}

// Random bytes with repeated stretches at random distances, so that matches of every
// length and distance occur.
inline std::vector<uint8_t> BinarySample(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(size);
  while (out.size() < size) {
    if (out.size() > 300 && rng() % 3 == 0) {
      size_t dist = 1 + rng() % std::min<size_t>(out.size(), 40000);
      size_t len = 3 + rng() % 300;
      for (size_t i = 0; i < len && out.size() < size; ++i) out.push_back(out[out.size() - dist]);
    } else {
      size_t len = 1 + rng() % 64;
      for (size_t i = 0; i < len && out.size() < size; ++i) out.push_back(static_cast<uint8_t>(rng()));
    }
  }
  return out;
}

inline std::vector<uint8_t> RunsSample(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    uint8_t b = static_cast<uint8_t>(rng() % 4);
    size_t len = 1 + rng() % 2000;
    for (size_t i = 0; i < len && out.size() < size; ++i) out.push_back(b);
  }
  return out;
}

}  // namespace orvix::support
