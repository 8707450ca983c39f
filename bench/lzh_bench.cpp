// lzh: our LZH decoder against lhasa on the same archives. jlha makes -lh5-, -lh6- and -lh7-
// archives of 16 MiB of text (/usr/share/doc), C++ source (/usr/include/c++) and a program
// binary; ours is the decoder over the entry's data in this process, the peer is the whole
// `lhasa t` process (start, read, decode, CRC), best of three runs each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "engine/core/random_access.h"
#include "engine/formats/lha/lha_headers.h"
#include "engine/formats/lha/lha_methods.h"
#include "platform/temp_files.h"

namespace orvix::bench {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr size_t kSampleSize = 16 << 20;

Bytes Gather(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->path().extension() != ".gz") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (out.size() >= kSampleSize) break;
  }
  out.resize(std::min(out.size(), kSampleSize));
  return out;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double Seconds(const std::string& command) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return 0;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

ORVIX_BENCHMARK(lzh) {
  if (std::system("command -v jlha >/dev/null && command -v lhasa >/dev/null") != 0) {
    std::fprintf(stderr, "lzh: needs jlha and lhasa\n");
    return;
  }
  const std::string made = platform::MakeTempDir("orvix-lzh-bench-");
  if (made.empty()) return;
  const fs::path dir = made;
  struct Sample {
    const char* name;
    Bytes data;
  } samples[] = {{"text", Gather("/usr/share/doc")}, {"source", Gather("/usr/include/c++")}, {"binary", {}}};
  samples[2].data = ReadFile("/usr/bin/cmake");
  samples[2].data.resize(std::min(samples[2].data.size(), kSampleSize));

  for (const Sample& s : samples) {
    if (s.data.empty()) continue;
    std::ofstream(dir / "data", std::ios::binary).write(reinterpret_cast<const char*>(s.data.data()),
                                                       static_cast<std::streamsize>(s.data.size()));
    for (char method : {'5', '6', '7'}) {
      const fs::path archive = dir / (std::string("t") + method + ".lzh");
      const std::string make = "cd '" + dir.string() + "' && jlha a2o" + method + "q '" + archive.string() + "' data >/dev/null 2>&1";
      if (std::system(make.c_str()) != 0) continue;
      const Bytes bytes = ReadFile(archive);
      MemorySource source(bytes);
      lha::LhaHeader h;
      if (lha::ReadLhaHeader(source, 0, h) != lha::LhaRead::kOk) continue;
      const uint8_t* packed = bytes.data() + h.position + h.header_size;
      const auto packed_size = static_cast<size_t>(h.data_size);
      Bytes out(1 << 16);
      bool ok = true;
      const double ours = MeasureMBps(s.data.size(), [&] {
        size_t at = 0;
        auto decoder = lha::MakeLhaDecoder(
            lha::MethodOfId(h.method),
            [&](uint8_t* buf, size_t n) -> int64_t {
              const size_t k = std::min(n, packed_size - at);
              std::copy_n(packed + at, k, buf);
              at += k;
              return static_cast<int64_t>(k);
            },
            static_cast<uint64_t>(h.unpacked_size));
        while (decoder->Read(out.data(), out.size()) > 0) {
        }
        ok = ok && decoder->Status() == codecs::LzhStatus::kEnd;
      });
      const double seconds = Seconds("lhasa t '" + archive.string() + "' >/dev/null 2>&1");
      const double peer = seconds > 0 ? static_cast<double>(s.data.size()) / seconds / 1e6 : 0;
      Report("lzh", std::string(s.name) + "-lh" + method + (ok ? "" : "-FAILED"), ours, peer);
      fs::remove(archive);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace orvix::bench
