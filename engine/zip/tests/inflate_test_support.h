// Deterministic sample data for decoder tests: word-like text, structured binary, long runs.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvix::support {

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
