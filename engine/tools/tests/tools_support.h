// What the test and conversion tests share: a small tree of files, ZIPs of it made by Info-ZIP
// zip, the places of each entry's data (to damage one), and a look at a folder's contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvix::tools_testing {

bool HaveTool(const std::string& tool);

// Text, random bytes, an empty file, a dotfile, nested folders and an empty folder.
void MakeTree(const std::filesystem::path& root);

// The files below root by relative path, with their bytes; folders as "path/" with "" unless
// left out.
std::map<std::string, std::string> TreeOf(const std::filesystem::path& root, bool with_folders = true);

struct EntryData {
  std::string name;
  int64_t data_start = 0;
  int64_t compressed_size = 0;
};
// The entries of a ZIP in the order of their local headers.
std::vector<EntryData> LocalEntries(const std::string& archive);

// Inverts one byte of the file.
void FlipByte(const std::string& path, int64_t offset);

// Writes both bytes of a local header's method field and of its central copy.
void SetMethod(const std::string& path, const std::string& entry, uint16_t method);

// Extracts every entry of archive below dir with the format table's extractor; the number of
// entries extracted, -1 when the type has no extractor.
int ExtractAll(const std::string& archive, const std::filesystem::path& dir, const std::string& password = {});

}  // namespace orvix::tools_testing
