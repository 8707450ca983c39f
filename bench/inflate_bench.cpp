// inflate: our decoder against zlib's inflate and, where it is installed, libdeflate's
// whole-buffer decoder on the same raw DEFLATE streams (zlib's deflate at levels 1, 6 and 9)
// over five classes: English text, C++ source, a program binary and already-compressed files
// found on the machine, and a tar of many near-identical files (long matches across the
// whole window).
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "engine/codecs/inflate.h"

#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace orvix::bench {

using namespace codecs;  // NOLINT
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kSampleSize = 4 << 20;

// Appends the files under `folder` whose names satisfy `want`, in name order, until
// kSampleSize bytes are gathered.
template <typename Pred>
Bytes Gather(const std::filesystem::path& folder, Pred want) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && want(it->path())) files.push_back(it->path());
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

Bytes ReadPrefix(const char* path) {
  std::ifstream in(path, std::ios::binary);
  Bytes out(kSampleSize);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

// A tar of many revisions of a set of source files, each file's revisions one after another
// as a tree of version folders sorts them: a member is an 8-28 KiB piece of `base` with a few
// bytes changed per revision, so nearly all of it repeats the previous revision 8-29 KiB back,
// in matches of the longest length, across most of the window. Empty when base is too short.
Bytes SimilarFilesTar(const Bytes& base) {
  constexpr unsigned kRevisions = 16;
  std::mt19937 rng(5);
  Bytes out;
  size_t from = 0;
  for (unsigned file = 0; out.size() < kSampleSize; ++file) {
    size_t size = 8192 + rng() % 20480;
    if (from + size > base.size()) return {};
    Bytes f(base.begin() + static_cast<ptrdiff_t>(from), base.begin() + static_cast<ptrdiff_t>(from + size));
    from += size;
    for (unsigned revision = 0; revision < kRevisions; ++revision) {
      for (int edits = 0; edits < 4; ++edits) f[rng() % f.size()] = static_cast<uint8_t>('a' + rng() % 26);
      char header[512] = {};
      std::snprintf(header, 100, "tree/src/file%u.cpp/r%u", file, revision);
      std::snprintf(header + 100, 8, "0000644");
      std::snprintf(header + 124, 12, "%011zo", f.size());
      std::memcpy(header + 257, "ustar", 6);
      out.insert(out.end(), header, header + sizeof header);
      out.insert(out.end(), f.begin(), f.end());
      out.resize((out.size() + 511) / 512 * 512);
    }
  }
  out.resize(kSampleSize);
  return out;
}

Bytes Deflate(const Bytes& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

bool Ours(const Bytes& comp, Bytes& out) {
  InflateStream s;
  InflateInit(&s, -15);
  s.next_in = comp.data();
  s.avail_in = static_cast<uint32_t>(comp.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uint32_t>(out.size());
  int status = Inflate(&s, kInflateFinish);
  InflateEnd(&s);
  return status == kInflateStreamEnd;
}

bool Peer(const Bytes& comp, Bytes& out) {
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<uint8_t*>(comp.data());
  z.avail_in = static_cast<uInt>(comp.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int status = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
bool Libdeflate(libdeflate_decompressor* d, const Bytes& comp, Bytes& out) {
  size_t produced = 0;
  return libdeflate_deflate_decompress(d, comp.data(), comp.size(), out.data(), out.size(), &produced) ==
             LIBDEFLATE_SUCCESS &&
         produced == out.size();
}
#endif

}  // namespace

ORVIX_BENCHMARK(inflate) {
  namespace fs = std::filesystem;
  auto has_ext = [](const fs::path& p, std::initializer_list<const char*> exts) {
    for (const char* e : exts)
      if (p.extension() == e) return true;
    return false;
  };
  struct Class {
    const char* name;
    Bytes data;
  };
  std::vector<Class> classes = {
      {"text", Gather("/usr/share/doc", [](const fs::path& p) { return p.filename() == "copyright"; })},
      {"source", Gather("/usr/include/c++",
                        [&](const fs::path& p) {
                          return has_ext(p, {".h", ".tcc", ""});
                        })},
      {"binary", ReadPrefix("/usr/bin/cmake")},
      {"compressed", Gather("/usr/share/doc", [&](const fs::path& p) { return has_ext(p, {".gz"}); })},
      {"similar-tar", {}},
  };
  classes[4].data = SimilarFilesTar(classes[1].data);
#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
  libdeflate_decompressor* libdeflate = libdeflate_alloc_decompressor();
#endif
  for (auto& c : classes) {
    if (c.data.size() < 65536) {
      // Not on this machine: fall back to pseudo-random bytes so the case still runs.
      std::mt19937 rng(1);
      c.data.resize(kSampleSize);
      for (auto& b : c.data) b = static_cast<uint8_t>(rng());
    }
    for (int level : {1, 6, 9}) {
      Bytes comp = Deflate(c.data, level);
      Bytes out(c.data.size());
      if (!Ours(comp, out) || out != c.data) {
        std::fprintf(stderr, "inflate: our decoder failed on %s level %d\n", c.name, level);
        continue;
      }
      const std::string name = std::string(c.name) + "-l" + std::to_string(level);
      std::vector<std::function<void()>> runs = {[&] { Ours(comp, out); }, [&] { Peer(comp, out); }};
#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
      if (!Libdeflate(libdeflate, comp, out) || out != c.data) {
        std::fprintf(stderr, "inflate: libdeflate failed on %s\n", name.c_str());
      } else {
        runs.push_back([&] { Libdeflate(libdeflate, comp, out); });
      }
#endif
      const std::vector<double> mbps = MeasureTogetherMBps(c.data.size(), runs);
      Report("inflate", name, mbps[0], mbps[1]);
      if (mbps.size() > 2) Report("inflate/libdeflate", name, mbps[0], mbps[2]);
    }
  }
#ifdef ORVIX_BENCH_HAVE_LIBDEFLATE
  libdeflate_free_decompressor(libdeflate);
#endif
}

}  // namespace orvix::bench
