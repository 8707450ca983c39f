// A small harness for side-by-side throughput figures: every benchmark measures our code and a
// peer (zlib, a system tool) on the same buffers and prints one line per case:
//   <name> <case> ours=<MB/s> peer=<MB/s> ratio=<ours/peer>
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvix::bench {

// Runs fn repeatedly for at least min_seconds (and at least 3 times) and returns the best
// throughput seen, in MB/s (10^6 bytes per second), for bytes processed per call. Runs are
// timed by processor time, so each call should take well over a millisecond.
double MeasureMBps(std::size_t bytes_per_call, const std::function<void()>& fn, double min_seconds = 0.3);

// The same for several functions at once, called in turn (one call each per round) so that
// all of them run under the same conditions: on a shared machine the speed of a core drifts
// by several percent over a second, which one-after-the-other measurements would put into
// their ratios. Returns each function's best throughput, in order.
std::vector<double> MeasureTogetherMBps(std::size_t bytes_per_call, const std::vector<std::function<void()>>& fns,
                                        double min_seconds = 0.6);

void Report(const std::string& name, const std::string& case_name, double ours_mbps, double peer_mbps);

using BenchFn = void (*)();

struct Registrar {
  Registrar(const char* name, BenchFn fn);
};

}  // namespace orvix::bench

#define ORVIX_BENCHMARK(name)                                              \
  static void OrvixBench_##name();                                         \
  static ::orvix::bench::Registrar orvix_bench_registrar_##name(#name, OrvixBench_##name); \
  static void OrvixBench_##name()
