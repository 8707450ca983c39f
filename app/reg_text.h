// Settings as REGEDIT4-style text, so a user can keep or move them:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Orvix\View]
//   "ColDate"=dword:00000001
//   "FileListFont"="0|-11|DejaVu Sans|0|96|8|nnnn"
//   "Bytes"=hex:00,01,ff
//   @="the key's default value"
//
// Every key of the tree gets its block, also keys without values. In quoted names and strings
// \\ \" \r \n stand for a backslash, a quote, CR and LF; hex lines may go on after ",\" on the
// next line. Values appear in their stored order, subkeys sorted, so an export read back into
// an empty store and exported again gives the same text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace orvix::app {

// The text of the key at path (the whole hive for "") and everything below it; nothing when
// the key does not exist.
std::optional<std::string> ExportRegText(platform::Registry& registry, platform::RegHive hive,
                                         std::string_view path);

struct RegImportResult {
  bool ok = false;
  int line = 0;       // of the first error, 1-based; 0 when the error is not about a line
  std::string error;  // what was wrong; for a hive that cannot be written, which one and why
  // Hives written all the same: only when the disk failed between committing one hive and the
  // next. Empty for every other failure.
  std::vector<platform::RegHive> written;
};

// One key line of the text and the values below it.
struct RegKeyBlock {
  platform::RegHive hive;
  platform::KeyPath path;
  std::vector<platform::RegValue> values;
};

// Checks the whole text and reads it into blocks, writing nothing (ImportRegText's first step).
RegImportResult ParseRegText(std::string_view text, std::vector<RegKeyBlock>& blocks);

// Reads text back. The whole text is checked before anything is written, and the hives it
// names are written together (see Registry::WriteHives): a bad line, or a hive that is
// read-only or locked by another program, changes nothing.
RegImportResult ImportRegText(platform::Registry& registry, std::string_view text);

}  // namespace orvix::app
