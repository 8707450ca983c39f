#include "engine/formats/format_list.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

TEST(MethodNames, EveryFamilyNamesItsMethods) {
  MethodNameFacts none;
  MethodNameFacts zip_dir;
  zip_dir.external_attributes = 0x10;
  MethodNameFacts rar_dir;
  rar_dir.flags = 0x10;
  MethodNameFacts arc_dir;
  arc_dir.file_type = 30;
  MethodNameFacts arj_dir;
  arj_dir.file_type = 3;
  MethodNameFacts pack_magic;
  pack_magic.magic[0] = 0x1F;
  pack_magic.magic[1] = 0x1E;
  MethodNameFacts tar_dir;
  tar_dir.name_has_file_part = false;

  struct Case {
    TArcType type;
    int method;
    MethodNameFacts facts;
    const char* expected;
  };
  const Case cases[] = {
      {atZip, 0, none, "Stored"},          {atZipMV, 7, none, "Tokened"},
      {atJarExe, 10, none, "DCL-implode"}, {atZip, 13, none, "Unsupported"},
      {atZip, 13, zip_dir, "<Dir>"},      {atZip, 12, none, "BZip2"},
      {atZip, 14, none, "LZMA"},           {atZipExe, 93, none, "Zstd"},
      {atJar, 95, none, "XZ"},             {atZip, 97, none, "WavPack"},
      {atZip, 98, none, "PPMd"},           {atZip, 99, none, "AES"},       {atAce, 5, none, "Lzw"},
      {atArc, 1, none, "Stored"},          {atArcExe, 10, none, "Pack12"},
      {atArc, 0, arc_dir, "<Dir>"},        {atArj, 3, none, "2nd Fast"},
      {atArjExe, 9, arj_dir, "<Dir>"},     {atBh, 3, none, "Fused3"},
      {atCab, 0x1503, none, "Lzx"},        {atCabExe, 0x1505, none, "Lzx5"},  // only the low four bits count
      {atGZip, 144, none, "LzwMAGIC"},     {atGZip, 3, pack_magic, "PackMAGIC"},
      {atGZip, 3, none, "Unsupported"},    {atHA, 14, none, "<Dir>"},
      {atLzhExe, '5', none, "Frozen-5"},   {atLha, 'd', none, "<Dir>"},
      {atPak, 9, none, "Varible"},         {atRar, 51, none, "Normal"},
      {atRarExe, 51, rar_dir, "<Dir>"},    {atTar, 0, none, "Tarred"},
      {atTar, 5, tar_dir, "<Dir>"},        {atZoo, 2, none, "Greatest"},
      {atMsGZ, 0, none, "Unsupported"},    {atNA, 0, none, "Unsupported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllFormats().MethodName(c.type, c.method, c.facts), c.expected)
        << ArcTypeMemberName(c.type) << " " << c.method;
  }
}

TEST(MethodNames, DeflateEffortComesFromFlagBitsOneAndTwoOnly) {
  struct Case {
    int method;
    uint16_t flags;
    const char* expected;
  };
  // Bit 0 (encrypted), bit 3 (data descriptor) and bit 11 (UTF-8) must not change the name.
  const Case cases[] = {
      {8, 0x0000, "DeflateN"}, {8, 0x0002, "DeflateX"}, {8, 0x0004, "DeflateF"}, {8, 0x0006, "DeflateS"},
      {8, 0x0809, "DeflateN"}, {8, 0x080B, "DeflateX"}, {9, 0x0004, "Def-64F"},  {9, 0x0007, "Def-64S"},
  };
  for (const Case& c : cases) {
    MethodNameFacts facts;
    facts.flags = c.flags;
    EXPECT_EQ(AllFormats().MethodName(atZip, c.method, facts), c.expected) << c.method << " " << c.flags;
  }
  MethodNameFacts fast;
  fast.flags = 4;
  EXPECT_EQ(AllFormats().MethodName(atBhExe, 8, fast), "DeflateF");
  EXPECT_EQ(AllFormats().MethodName(atBh, 9, fast), "Unsupported");
}

}  // namespace
}  // namespace orvix
