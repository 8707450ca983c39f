#include "engine/core/volume_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/directory_reader.h"
#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

TEST(VolumeNames, VolumeOfAName) {
  const struct {
    const char* path;
    TArcType type;
    int number;
    char letter;
  } cases[] = {
      {"archive.a05", atArj, 6, 'a'}, {"archive.arj", atArj, 1, 'a'},    {"archive.rar", atRar, 0, 'q'},
      {"set.r07", atRar, 8, 'r'},     {"backup.z01", atZipMV, 2, 0},     {"backup.zip", atZipMV, 0, 0},
      {"noext", atZip, 0, 0},         {"dir.v2/archive", atArj, 1, 'a'}, {"x.1234567890", atZip, 0, 0},
      {"data.c42", atAce, 43, 'c'},
  };
  for (const auto& c : cases) {
    VolumePosition v = VolumeOf(c.path, AllFormats().Type(c.type).volumes);
    EXPECT_EQ(v.number, c.number) << c.path;
    EXPECT_EQ(v.letter, c.letter) << c.path;
  }
}

TEST(VolumeNames, NextVolumeNames) {
  const struct {
    const char* name;
    int n;
    TArcType type;
    char letter;
    const char* expected;
    char letter_after;
  } cases[] = {
      {"archive.rar", 0, atRar, 'q', "archive.r00", 'r'},
      {"archive.r00", 1, atRar, 'r', "archive.r01", 'r'},
      {"archive.r99", 100, atRar, 'r', "archive.s00", 's'},
      {"archive.r09", 15, atRar, 'r', "archive.r15", 'r'},
      {"set.part1.rar", 0, atRar, 'q', "set.part2.rar", 'q'},
      {"set.part01.rar", 0, atRar, 'q', "set.part02.rar", 'q'},
      {"set.part09.rar", 8, atRar, 'q', "set.part10.rar", 'q'},
      {"set.part001.rar", 9, atRar, 'q', "set.part011.rar", 'q'},
      {"set.PART001.rar", 98, atRar, 'q', "set.part100.rar", 'q'},
      {"backup.arj", 1, atArj, 'a', "backup.a01", 'a'},
      {"backup.a01", 123, atArj, 'a', "backup.123", 'a'},
      {"x.rar", -1, atRar, 'q', "", 'q'},
  };
  for (const auto& c : cases) {
    char letter = c.letter;
    EXPECT_EQ(VolumeFileName(c.name, c.n, AllFormats().Type(c.type).volumes, letter), c.expected) << c.name << " " << c.n;
    EXPECT_EQ(letter, c.letter_after) << c.name;
  }
}

TEST(VolumeNames, RequestVolumeAsksUntilTheFileExists) {
  testing::TempDir dir;
  testing::WriteFile(dir / "set.r00", "volume");
  TZezAV reader(AllFormats());
  std::vector<int> errors;
  reader.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    errors.push_back(code);
  };
  EXPECT_EQ(reader.RequestVolume(dir / "set.r00", 1), "");  // no handler
  EXPECT_EQ(reader.RequestVolume(dir / "set.r00", 1000), "");
  EXPECT_EQ(reader.RequestVolume("", 1), "");
  EXPECT_EQ(errors, (std::vector<int>{kMsgRequiredEventNotAssigned, kMsgMaximumVolumes, kMsgInvalidFileName}));

  // The first answer names a missing file; the question comes again with the proposed name kept.
  std::vector<std::pair<std::string, bool>> asked;
  reader.OnNextVolume = [&](TComponent&, std::string& name, const std::string& id, bool exists,
                            bool& cancel) {
    asked.push_back({name, exists});
    EXPECT_EQ(id, "1");
    if (asked.size() == 1) name = dir / "set.missing";
    if (asked.size() == 2) name = dir / "set.r00";
    cancel = false;
  };
  reader.SetVolumeNumber(0);
  EXPECT_EQ(reader.RequestVolume(dir / "set.r00", 1), dir / "set.r00");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].second);
  EXPECT_FALSE(asked[1].second);
  EXPECT_EQ(reader.VolumeNumber(), 1);

  reader.OnNextVolume = [](TComponent&, std::string&, const std::string&, bool, bool&) {
  };  // leaves Cancel set
  EXPECT_EQ(reader.RequestVolume(dir / "set.r00", 2), "");
  EXPECT_EQ(reader.VolumeNumber(), 1);
}

}  // namespace
}  // namespace orvix
