// orvix-bench [NAME...]: runs the named benchmarks (all of them when none is named).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace orvix::bench {
namespace {

std::map<std::string, BenchFn>& Registry() {
  static std::map<std::string, BenchFn> registry;
  return registry;
}

}  // namespace

Registrar::Registrar(const char* name, BenchFn fn) { Registry()[name] = fn; }

double MeasureMBps(std::size_t bytes_per_call, const std::function<void()>& fn, double min_seconds) {
  // Each run is timed by the processor time it used, so that runs the scheduler interrupted
  // on a busy machine do not count their waiting; the wall clock only bounds how long to try.
  using Clock = std::chrono::steady_clock;
  double best = 0;
  auto started = Clock::now();
  int runs = 0;
  while (runs < 3 || std::chrono::duration<double>(Clock::now() - started).count() < min_seconds) {
    std::clock_t c0 = std::clock();
    fn();
    double seconds = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    if (seconds > 0) best = std::max(best, static_cast<double>(bytes_per_call) / seconds / 1e6);
    ++runs;
  }
  return best;
}

std::vector<double> MeasureTogetherMBps(std::size_t bytes_per_call, const std::vector<std::function<void()>>& fns,
                                        double min_seconds) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> best(fns.size(), 0.0);
  auto started = Clock::now();
  for (int round = 0; round < 3 || std::chrono::duration<double>(Clock::now() - started).count() < min_seconds;
       ++round) {
    for (size_t i = 0; i < fns.size(); ++i) {
      std::clock_t c0 = std::clock();
      fns[i]();
      double seconds = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
      if (seconds > 0) best[i] = std::max(best[i], static_cast<double>(bytes_per_call) / seconds / 1e6);
    }
  }
  return best;
}

void Report(const std::string& name, const std::string& case_name, double ours_mbps, double peer_mbps) {
  std::printf("%s %s ours=%.1f peer=%.1f ratio=%.2f\n", name.c_str(), case_name.c_str(), ours_mbps,
              peer_mbps, peer_mbps > 0 ? ours_mbps / peer_mbps : 0.0);
  std::fflush(stdout);
}

}  // namespace orvix::bench

int main(int argc, char** argv) {
  auto& registry = orvix::bench::Registry();
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: orvix-bench [NAME...]\nbenchmarks:");
    for (const auto& [name, fn] : registry) std::printf(" %s", name.c_str());
    std::printf("\n");
    return 0;
  }
  if (argc == 1) {
    for (const auto& [name, fn] : registry) fn();
    return 0;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    auto it = registry.find(argv[i]);
    if (it == registry.end()) {
      std::fprintf(stderr, "orvix-bench: no benchmark named '%s'\n", argv[i]);
      status = 2;
      continue;
    }
    it->second();
  }
  return status;
}
