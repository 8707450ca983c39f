#include "engine/tools/tests/tools_support.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/class_tree.h"
#include "engine/formats/format_list.h"
#include "tests/support/shell.h"

namespace orvix::tools_testing {

namespace fs = std::filesystem;

namespace {

uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool HaveTool(const std::string& tool) {
  return testing::RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

void MakeTree(const fs::path& root) {
  fs::create_directories(root / "sub/deep");
  fs::create_directories(root / "void");
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  testing::WriteFile((root / "a.txt").string(), text);
  std::string noise(70000, '\0');
  uint32_t x = 12345;
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  testing::WriteFile((root / "sub/b.bin").string(), noise);
  testing::WriteFile((root / "sub/deep/c.txt").string(), "deep\n");
  testing::WriteFile((root / ".hidden").string(), "dot\n");
  testing::WriteFile((root / "empty.txt").string(), "");
}

std::map<std::string, std::string> TreeOf(const fs::path& root, bool with_folders) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      if (with_folders) tree[rel + "/"] = "";
    } else {
      tree[rel] = ReadAll(entry.path().string());
    }
  }
  return tree;
}

std::vector<EntryData> LocalEntries(const std::string& archive) {
  const std::string bytes = ReadAll(archive);
  std::vector<EntryData> entries;
  std::size_t at = 0;
  while (at + 30 <= bytes.size() && Le(bytes, at, 4) == 0x04034b50) {
    const uint32_t packed = Le(bytes, at + 18, 4);
    const uint32_t name_length = Le(bytes, at + 26, 2);
    const uint32_t extra_length = Le(bytes, at + 28, 2);
    EntryData entry;
    entry.name = bytes.substr(at + 30, name_length);
    entry.data_start = static_cast<int64_t>(at + 30 + name_length + extra_length);
    entry.compressed_size = packed;
    entries.push_back(entry);
    at = static_cast<std::size_t>(entry.data_start) + packed;
  }
  return entries;
}

void FlipByte(const std::string& path, int64_t offset) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(offset);
  char c = 0;
  file.get(c);
  file.seekp(offset);
  file.put(static_cast<char>(~c));
}

void SetMethod(const std::string& path, const std::string& entry, uint16_t method) {
  std::string bytes = ReadAll(path);
  for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
    const uint32_t signature = Le(bytes, at, 4);
    std::size_t method_at = 0;
    std::size_t name_at = 0;
    uint32_t name_length = 0;
    if (signature == 0x04034b50) {
      method_at = at + 8;
      name_length = Le(bytes, at + 26, 2);
      name_at = at + 30;
    } else if (signature == 0x02014b50) {
      method_at = at + 10;
      name_length = Le(bytes, at + 28, 2);
      name_at = at + 46;
    } else {
      continue;
    }
    if (name_at + name_length > bytes.size() || bytes.compare(name_at, name_length, entry) != 0 ||
        name_length != entry.size())
      continue;
    bytes[method_at] = static_cast<char>(method & 0xFF);
    bytes[method_at + 1] = static_cast<char>(method >> 8);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int ExtractAll(const std::string& archive, const fs::path& dir, const std::string& password) {
  TZezAV detector(AllFormats());
  detector.SetArchiveFile(archive);
  const TFormatRow* family = AllFormats().Family(detector.ArcType());
  if (!family || !family->make_extractor) return -1;
  std::unique_ptr<TZipCommon> made = family->make_extractor(AllFormats());
  auto* extractor = dynamic_cast<TUnBase*>(made.get());
  if (!extractor) return -1;
  extractor->UseDetectedArchive(detector);
  fs::create_directories(dir);
  extractor->SetExtractDir(dir.string());
  extractor->SetFileSpec({"*"});
  extractor->SetCreateStoredDirs(true);
  if (!password.empty()) extractor->SetPasswords({password});
  extractor->Extract();
  return extractor->DoneCount();
}

}  // namespace orvix::tools_testing
