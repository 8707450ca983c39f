#include "engine/core/volume_names.h"

#include <cctype>
#include <cstdio>

namespace orvix {
namespace {

constexpr std::size_t kMaxVolumeDigits = 9;

// The position of the last "." that belongs to the file name (not to a folder), or npos.
std::size_t ExtensionDot(const std::string& name) {
  std::size_t dot = name.rfind('.');
  std::size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && !b[i];
}

}  // namespace

VolumePosition VolumeOf(const std::string& path, const TVolumeNaming& naming) {
  VolumePosition v;
  v.letter = naming.letter;
  std::size_t dot = ExtensionDot(path);
  std::string ext = dot == std::string::npos ? std::string(naming.default_extension) : path.substr(dot + 1);

  std::size_t digits = 0;
  while (digits < ext.size() && std::isdigit(static_cast<unsigned char>(ext[ext.size() - 1 - digits])))
    ++digits;
  int number = -1;
  if (digits > 0 && digits <= kMaxVolumeDigits) {
    number = std::stoi(ext.substr(ext.size() - digits));
    if (v.letter != 0) v.letter = ext[0];
  }
  if (number == -1) {
    v.number = naming.first_number;
  } else {
    v.number = number + 1;
  }
  return v;
}

std::string VolumeFileName(const std::string& name, int n, const TVolumeNaming& naming, char& letter) {
  if (n < 0) return {};
  std::size_t dot = ExtensionDot(name);
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);

  if (naming.part_names) {
    // Newer naming: "name.partN.rar", the number as wide as in the given name.
    std::size_t part_dot = ExtensionDot(base);
    if (part_dot != std::string::npos) {
      std::string part = base.substr(part_dot);
      if (part.size() >= 6 && EqualsNoCase(part.substr(0, 5), ".part")) {
        std::string pad;
        if (part.size() == 7 && n < 8) pad = "0";
        if (part.size() == 8) pad = n < 8 ? "00" : (n < 98 ? "0" : "");
        return base.substr(0, part_dot) + ".part" + pad + std::to_string(n + 2) + ".rar";
      }
    }
    n %= 100;
    if (n == 0) ++letter;
  }
  char ext[32];
  if (n <= 9) {
    std::snprintf(ext, sizeof ext, ".%c0%d", letter, n);
  } else if (n <= 99) {
    std::snprintf(ext, sizeof ext, ".%c%d", letter, n);
  } else {
    std::snprintf(ext, sizeof ext, ".%d", n);
  }
  return base + ext;
}

}  // namespace orvix
