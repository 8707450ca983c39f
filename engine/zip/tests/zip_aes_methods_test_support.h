// What the tests of AES entries and the library methods share: a small source tree, the
// entries of an archive with their method names, and the position of an entry's data.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/random_access.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/tests/zip_extractor_support.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_method_names.h"
#include "tests/support/shell.h"

namespace orvix::zip::testing {

struct AesSourceFile {
  const char* name;
  std::string bytes;
};

// Text that compresses, noise that does not, a file small enough for AE-2, an empty file.
inline std::vector<AesSourceFile> AesSourceFiles() {
  std::string text, noise(70000, '\0');
  for (int i = 0; text.size() < 200000; ++i) text += "entry " + std::to_string(i % 977) + " of the source\n";
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return {{"text.txt", text}, {"sub/noise.bin", noise}, {"tiny.txt", "tiny"}, {"empty", ""}};
}

inline void MakeAesSource(const std::filesystem::path& dir) {
  for (const AesSourceFile& f : AesSourceFiles()) {
    std::filesystem::create_directories((dir / f.name).parent_path());
    orvix::testing::WriteFile((dir / f.name).string(), f.bytes);
  }
}

inline bool HavePeer(const std::string& tool) {
  return orvix::testing::RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

struct ListedEntry {
  std::string name;
  std::string method;  // as listings name it
  uint64_t compressed_size = 0;
  int64_t local_header = 0;
};

inline std::vector<ListedEntry> ListEntries(const std::vector<uint8_t>& archive) {
  MemorySource src(archive);
  const ZipLocation where = FindEndOfCentral(src);
  ZipDirectoryWalker walker(src, where.result, true, where.sfx_prefix_size, EndRecordKind::kPlain);
  std::vector<ListedEntry> out;
  ZipEntryRecord r;
  while (walker.Next(r)) out.push_back({r.name, MethodNameOf(r), r.compressed_size, r.local_header_position});
  return out;
}

// Where the entry's stored bytes (for AES: salt, check value, data, MAC) start.
inline int64_t DataStart(const std::vector<uint8_t>& archive, const ListedEntry& e) {
  const auto at = static_cast<std::size_t>(e.local_header);
  const int name = archive[at + 26] | archive[at + 27] << 8;
  const int extra = archive[at + 28] | archive[at + 29] << 8;
  return e.local_header + 30 + name + extra;
}

}  // namespace orvix::zip::testing
