// The archive type enumeration, its display names and the type sets the engine tests.
// Ordinals are fixed: they are stored in settings and compared everywhere.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace orvix {

enum TArcType : uint8_t {
  atNA,
  atUnsupported,
  atFileOpenErr,
  atUnknown,
  atAce,
  atAceExe,
  atArc,
  atArcExe,
  atArj,
  atArjExe,
  atBh,
  atBhExe,
  atCab,
  atCabExe,
  atGZip,
  atHA,
  atJar,
  atJarExe,
  atLha,
  atLhaExe,
  atLzh,
  atLzhExe,
  atMsGZ,
  atPak,
  atPakExe,
  atRar,
  atRarExe,
  atTar,
  atTarGZip,
  atUUE,
  atZip,
  atZipExe,
  atZipDS,
  atZipMV,
  atZoo,
  atSzdd,  // a single file packed by MS-DOS "compress" (expand restores it)
  atKwaj,
};

inline constexpr int kArcTypeCount = atKwaj + 1;

// A set over the ordinals of TArcType (the original is a 5-byte bit set).
class TArcTypeSet {
 public:
  constexpr TArcTypeSet() = default;
  constexpr TArcTypeSet(std::initializer_list<TArcType> members) {
    for (TArcType t : members) bits_ |= uint64_t{1} << t;
  }
  constexpr bool Contains(TArcType t) const { return (bits_ >> t) & 1; }
  constexpr void Add(TArcType t) { bits_ |= uint64_t{1} << t; }
  constexpr bool operator==(const TArcTypeSet&) const = default;

 private:
  uint64_t bits_ = 0;
};

inline constexpr TArcTypeSet InvalidArcTypes{atNA, atUnsupported, atFileOpenErr, atUnknown};

// The display name shown in totals lines: ten characters padded with blanks, with two
// quirks stored data rely on (atNA has 11 characters, atMsGZ ends with a tab).
std::string_view GetArcTypeName(TArcType type);

// The enumeration member's own name ("atZipExe"), for scripts and logs.
std::string_view ArcTypeMemberName(TArcType type);

// The engine's archive extensions, in the order the association list offers them.
inline constexpr std::string_view kArchiveExtensions[] = {
    ".ACE", ".ARC", ".ARJ", ".BH", ".CAB", ".ENC", ".GZ",  ".HA",  ".JAR", ".LHA", ".LZH", ".PAK",
    ".PK3", ".PK_", ".RAR", ".TAR", ".TGZ", ".UUE", ".UU", ".XXE", ".Z",   ".ZIP", ".ZOO"};

}  // namespace orvix
