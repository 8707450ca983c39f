#include "engine/formats/lha/lha_names.h"

#include <algorithm>

#include "engine/core/conversions.h"

namespace orvix::lha {
namespace {

// Systems whose names use "\" and the OEM code page: MS-DOS, OS/2, Windows 95 and NT.
bool DosSystem(uint8_t os_id) {
  return os_id == 'M' || os_id == '2' || os_id == 'w' || os_id == 'W';
}

bool Blank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(const std::string& s) {
  auto first = std::find_if_not(s.begin(), s.end(), Blank);
  auto last = std::find_if_not(s.rbegin(), s.rend(), Blank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

std::string LhaEntryName(const LhaHeader& h, bool translate_oem) {
  std::string stored = Trimmed(h.directory);
  if (!stored.empty() && stored.back() != '/' && static_cast<uint8_t>(stored.back()) != 0xFF) stored += '/';
  stored += h.name;
  // 0xFF separates folders in every level.
  std::replace(stored.begin(), stored.end(), '\xFF', '/');
  TNameOrigin origin;
  origin.dos_separators = h.level < 2 || DosSystem(h.os_id);
  if (h.os_id == 'U') {
    origin.charset = TNameCharset::kUtf8;
  } else if (h.level == 0 || DosSystem(h.os_id)) {
    origin.charset = TNameCharset::kOem;
  }
  std::string name = StoredNameToInternal(stored, origin, translate_oem);
  if (h.IsDirectory() && !name.empty() && name.back() != '/') name += '/';
  return name;
}

}  // namespace orvix::lha
