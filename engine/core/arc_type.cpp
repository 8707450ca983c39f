#include "engine/core/arc_type.h"

namespace orvix {
namespace {

struct ArcTypeNames {
  std::string_view display;
  std::string_view member;
};

constexpr ArcTypeNames kNames[kArcTypeCount] = {
    {"Not avail. ", "atNA"},      {"Unsupport.", "atUnsupported"}, {"File Error", "atFileOpenErr"},
    {"Unknown   ", "atUnknown"},  {"ACE       ", "atAce"},         {"ACE SFX   ", "atAceExe"},
    {"ARC       ", "atArc"},      {"ARC SFX   ", "atArcExe"},      {"ARJ       ", "atArj"},
    {"ARJ SFX   ", "atArjExe"},   {"BH        ", "atBh"},          {"BH  SFX   ", "atBhExe"},
    {"CAB       ", "atCab"},      {"CAB SFX   ", "atCabExe"},      {"GZip      ", "atGZip"},
    {"HA        ", "atHA"},       {"Java JAR  ", "atJar"},         {"JJAR SFX  ", "atJarExe"},
    {"LHA       ", "atLha"},      {"LHA SFX   ", "atLhaExe"},      {"LZH       ", "atLzh"},
    {"LZH SFX   ", "atLzhExe"},   {"MsGZ     \t", "atMsGZ"},       {"PAK       ", "atPak"},
    {"PAK SFX   ", "atPakExe"},   {"RAR       ", "atRar"},         {"RAR SFX   ", "atRarExe"},
    {"TAR       ", "atTar"},      {"TarGzip   ", "atTarGZip"},     {"UUE       ", "atUUE"},
    {"ZIP       ", "atZip"},      {"ZIP SFX   ", "atZipExe"},      {"Zip Span  ", "atZipDS"},
    {"Zip MVol  ", "atZipMV"},    {"ZOO       ", "atZoo"},
    {"SZDD      ", "atSzdd"},     {"KWAJ      ", "atKwaj"},
};

}  // namespace

std::string_view GetArcTypeName(TArcType type) {
  return type < kArcTypeCount ? kNames[type].display : std::string_view{};
}

std::string_view ArcTypeMemberName(TArcType type) {
  return type < kArcTypeCount ? kNames[type].member : std::string_view{};
}

}  // namespace orvix
