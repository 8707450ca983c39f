// CRC-32 throughput: ours against zlib's crc32 and, where it is installed, libdeflate's on the
// same buffers. The first line names the path the processor got.
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench.h"
#include "engine/core/crc.h"

#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

ORVIX_BENCHMARK(crc32) {
  std::printf("crc32 path=%s\n", orvix::crc_detail::Crc32PathName(orvix::crc_detail::Crc32ChosenPath()));
  struct Case {
    const char* name;
    std::size_t size;
  };
  std::mt19937 rng(1);
  for (Case c : {Case{"1KiB", 1024}, Case{"64KiB", 64 * 1024}, Case{"16MiB", 16 * 1024 * 1024}}) {
    std::vector<unsigned char> buf(c.size);
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    // Enough calls per timing (64 MiB) that the clock's resolution does not matter.
    std::size_t repeat = (std::size_t{64} << 20) / c.size;
    volatile uint32_t sink = 0;
    auto measure = [&](auto crc_of) {
      return orvix::bench::MeasureMBps(c.size * repeat, [&] {
        uint32_t crc = 0;
        for (std::size_t i = 0; i < repeat; ++i) crc ^= crc_of(buf.data(), buf.size());
        sink = sink + crc;
      });
    };
    double ours = measure([](const unsigned char* p, std::size_t n) { return orvix::Crc32(p, n); });
    double zlib = measure([](const unsigned char* p, std::size_t n) {
      return static_cast<uint32_t>(crc32_z(0, p, n));
    });
    orvix::bench::Report("crc32", c.name, ours, zlib);
#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
    double libdeflate = measure([](const unsigned char* p, std::size_t n) { return libdeflate_crc32(0, p, n); });
    orvix::bench::Report("crc32/libdeflate", c.name, ours, libdeflate);
#endif
  }
}
