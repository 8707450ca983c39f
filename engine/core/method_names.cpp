#include "engine/core/method_names.h"

#include <span>
#include <string_view>

namespace orvix {

namespace {

struct NamedMethod {
  int method;
  std::string_view name;
};

// Rules a family applies on top of its plain number-to-name list.
enum class Extra : uint8_t {
  kNone,
  kZipDeflate,    // 8 and 9 are named by the deflate effort in flag bits 1 and 2
  kBhDeflate,     // 8 is ZIP's deflate, named the same way
  kCabLzxWindow,  // the low four bits are the method; 4..15 name an LZX window size
  kGzipMagic,     // other members are named by the file's magic
};

enum class DirRule : uint8_t {
  kNone,
  kZipAttribute,   // after the list: external attributes carry 0x10
  kArcType30,      // after the list: the header's type byte is 30
  kArjType3,       // after the list: the file type is 3
  kRarFlagFirst,   // before the list: header flag 0x10
  kTarNoFilePart,  // after the list: the name ends in a separator
};

struct Family {
  TArcTypeSet types;
  std::span<const NamedMethod> names;
  Extra extra;
  DirRule dir;
};

constexpr std::string_view kDir = "<Dir>";
constexpr std::string_view kUnsupported = "Unsupported";

constexpr NamedMethod kZip[] = {{0, "Stored"},   {1, "Shrunk"},   {2, "Reduce-1"},
                                {3, "Reduce-2"}, {4, "Reduce-3"}, {5, "Reduce-4"},
                                {6, "Imploded"}, {7, "Tokened"},  {10, "DCL-implode"}};
constexpr NamedMethod kAce[] = {{0, "Fastest"}, {1, "Fast"}, {2, "Normal"},
                                {3, "Good"},    {4, "Best"}, {5, "Lzw"}};
constexpr NamedMethod kArc[] = {{1, "Stored"},   {2, "Stored"},   {3, "Packed"},   {4, "Squeezed"},
                                {5, "Crunched"}, {6, "Crunched"}, {7, "Squashed"}, {8, "Pack10"},
                                {9, "Pack11"},   {10, "Pack12"}};
constexpr NamedMethod kArj[] = {{0, "Stored"}, {1, "Most"}, {2, "2nd Most"}, {3, "2nd Fast"}, {4, "Fastest"}};
constexpr NamedMethod kBh[] = {{0, "Stored"}, {1, "Fused1"}, {2, "Deflate"}, {3, "Fused3"}};
constexpr NamedMethod kCab[] = {{0, "Stored"}, {1, "MsZIP"}, {2, "Quantum"}, {3, "Lzx"}};
constexpr NamedMethod kGZip[] = {{0, "Stored"}, {8, "Deflate"}, {144, "LzwMAGIC"}};
constexpr NamedMethod kHa[] = {{0, "Cpy"}, {1, "Asc"}, {2, "HSC"}, {14, "<Dir>"}, {15, "Special"}};
constexpr NamedMethod kLha[] = {{'0', "Stored"},   {'1', "Frozen-1"}, {'2', "Frozen-2"},
                                {'3', "Frozen-3"}, {'4', "Frozen-4"}, {'5', "Frozen-5"},
                                {'6', "Frozen-6"}, {'7', "Frozen-7"}, {'d', "<Dir>"}};
// "Varible" is the name as stored settings and exported lists have always shown it.
constexpr NamedMethod kPak[] = {{2, "Stored"},   {3, "RLE"},      {4, "Squeezed"}, {5, "FixedLen"},
                                {6, "FixedLen"}, {7, "FixedLen"}, {8, "Varible"},  {9, "Varible"},
                                {10, "Crushed"}, {11, "Distill"}};
constexpr NamedMethod kRar[] = {{48, "Stored"}, {49, "Fastest"}, {50, "Fast"},
                                {51, "Normal"}, {52, "Good"},    {53, "Best"}};
constexpr NamedMethod kTar[] = {{0, "Tarred"}};
constexpr NamedMethod kZoo[] = {{0, "Stored"}, {1, "Fastest"}, {2, "Greatest"}};

constexpr Family kFamilies[] = {
    {ZipFamilyArcTypes, kZip, Extra::kZipDeflate, DirRule::kZipAttribute},
    {{atAce, atAceExe}, kAce, Extra::kNone, DirRule::kNone},
    {{atArc, atArcExe}, kArc, Extra::kNone, DirRule::kArcType30},
    {{atArj, atArjExe}, kArj, Extra::kNone, DirRule::kArjType3},
    {{atBh, atBhExe}, kBh, Extra::kBhDeflate, DirRule::kNone},
    {{atCab, atCabExe}, kCab, Extra::kCabLzxWindow, DirRule::kNone},
    {{atGZip}, kGZip, Extra::kGzipMagic, DirRule::kNone},
    {{atHA}, kHa, Extra::kNone, DirRule::kNone},
    {{atLha, atLhaExe, atLzh, atLzhExe}, kLha, Extra::kNone, DirRule::kNone},
    {{atPak, atPakExe}, kPak, Extra::kNone, DirRule::kNone},
    {{atRar, atRarExe}, kRar, Extra::kNone, DirRule::kRarFlagFirst},
    {{atTar}, kTar, Extra::kNone, DirRule::kTarNoFilePart},
    {{atZoo}, kZoo, Extra::kNone, DirRule::kNone},
};

// Deflate effort as the ZIP writer records it in general-purpose flag bits 1 and 2 (PKWARE's
// application note, 4.4.4). Only these two bits are compared: the others (encryption, data
// descriptor, UTF-8) say nothing about the effort.
constexpr std::string_view kDeflateNames[4] = {"DeflateN", "DeflateX", "DeflateF", "DeflateS"};
constexpr std::string_view kDeflate64Names[4] = {"Def-64N", "Def-64X", "Def-64F", "Def-64S"};

std::string_view DeflateName(int method, uint16_t flags) {
  unsigned effort = (flags & 6u) >> 1;
  return method == 9 ? kDeflate64Names[effort] : kDeflateNames[effort];
}

std::string_view FindName(std::span<const NamedMethod> names, int method) {
  for (const NamedMethod& m : names) {
    if (m.method == method) return m.name;
  }
  return {};
}

bool IsDirectory(DirRule rule, const MethodNameFacts& facts) {
  switch (rule) {
    case DirRule::kZipAttribute:
      return (facts.external_attributes & 0x10) != 0;
    case DirRule::kArcType30:
      return facts.file_type == 30;
    case DirRule::kArjType3:
      return facts.file_type == 3;
    case DirRule::kTarNoFilePart:
      return !facts.name_has_file_part;
    case DirRule::kRarFlagFirst:
    case DirRule::kNone:
      return false;
  }
  return false;
}

}  // namespace

std::string GetMethodName(TArcType type, int method, const MethodNameFacts& facts) {
  const Family* family = nullptr;
  for (const Family& f : kFamilies) {
    if (f.types.Contains(type)) {
      family = &f;
      break;
    }
  }
  if (family == nullptr) return std::string(kUnsupported);

  if (family->dir == DirRule::kRarFlagFirst && (facts.flags & 0x10) != 0) return std::string(kDir);

  switch (family->extra) {
    case Extra::kZipDeflate:
      if (method == 8 || method == 9) return std::string(DeflateName(method, facts.flags));
      break;
    case Extra::kBhDeflate:
      if (method == 8) return std::string(DeflateName(method, facts.flags));
      break;
    case Extra::kCabLzxWindow:
      method &= 0x0F;
      if (method >= 4) return "Lzx" + std::to_string(method);
      break;
    case Extra::kGzipMagic:
      if (!FindName(family->names, method).empty()) break;
      if (facts.magic[0] == 0x1F && facts.magic[1] == 0x1E) return "PackMAGIC";
      if (facts.magic[0] == 0x1F && facts.magic[1] == 0xA0) return "LzhMAGIC";
      break;
    case Extra::kNone:
      break;
  }

  std::string_view name = FindName(family->names, method);
  if (!name.empty()) return std::string(name);
  if (IsDirectory(family->dir, facts)) return std::string(kDir);
  return std::string(kUnsupported);
}

}  // namespace orvix
