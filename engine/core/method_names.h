// What the method column is made from: the header facts some families need beyond the method
// number, and the lookup each family's namer uses for its own list of names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvix {

// Header facts beyond the method number that some formats need to name an entry's method.
struct MethodNameFacts {
  uint16_t flags = 0;                // ZIP general-purpose flag; RAR header flags (0x10: directory)
  uint32_t external_attributes = 0;  // ZIP external attributes (0x10: directory)
  uint8_t file_type = 0;             // ARC header type byte (30: directory); ARJ file type (3: directory)
  uint8_t magic[2] = {0, 0};         // GZIP-family: the file's first two bytes
  bool name_has_file_part = true;    // TAR: false for a name ending in a separator
};

struct NamedMethod {
  int method;
  std::string_view name;
};

inline constexpr std::string_view kDirMethodName = "<Dir>";
inline constexpr std::string_view kUnsupportedMethodName = "Unsupported";

// The name of method in a family's list; empty when the list has none.
constexpr std::string_view FindMethodName(std::span<const NamedMethod> names, int method) {
  for (const NamedMethod& m : names) {
    if (m.method == method) return m.name;
  }
  return {};
}

// A family's list, with directories (dir) named "<Dir>" when the list has no name for the
// method, and "Unsupported" for the rest.
std::string NameFromList(std::span<const NamedMethod> names, int method, bool dir = false);

}  // namespace orvix

namespace orvix {

// Deflate by the effort a writer records in general-purpose flag bits 1 and 2 (PKWARE's
// application note, 4.4.4): "DeflateN", "DeflateX", "DeflateF", "DeflateS", and for Deflate64
// "Def-64N" and so on. The other flag bits say nothing about the effort.
std::string_view DeflateEffortName(bool deflate64, uint16_t flags);

}  // namespace orvix
