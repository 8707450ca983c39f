// CRC-32 throughput: ours against zlib's crc32 on the same buffers.
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench.h"
#include "engine/core/crc.h"

ORVIX_BENCHMARK(crc32) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  std::mt19937 rng(1);
  for (Case c : {Case{"1KiB", 1024}, Case{"64KiB", 64 * 1024}, Case{"16MiB", 16 * 1024 * 1024}}) {
    std::vector<unsigned char> buf(c.size);
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    // Enough calls per timing that the small case is not dominated by the clock.
    std::size_t repeat = c.size < (1u << 20) ? (1u << 20) / c.size : 1;
    volatile uint32_t sink = 0;
    double ours = orvix::bench::MeasureMBps(c.size * repeat, [&] {
      uint32_t crc = 0;
      for (std::size_t i = 0; i < repeat; ++i) crc ^= orvix::Crc32(buf.data(), buf.size());
      sink = sink + crc;
    });
    double peer = orvix::bench::MeasureMBps(c.size * repeat, [&] {
      uLong crc = 0;
      for (std::size_t i = 0; i < repeat; ++i) crc ^= crc32(0, buf.data(), static_cast<uInt>(buf.size()));
      sink = sink + static_cast<uint32_t>(crc);
    });
    orvix::bench::Report("crc32", c.name, ours, peer);
  }
}
