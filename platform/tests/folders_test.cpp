/*
 * Tests ListFolder and CreateFolder inside a TempDir. Listing returns every entry name except "."
 * and "..", hidden files and dangling links included, in no fixed order, and it fails for a
 * missing path or a file. CreateFolder makes one level only and returns whether a folder stands at
 * the path afterwards.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/shell.h"

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;
using orvix::testing::TempDir;

TEST(Folders, ListsEveryEntryButDotAndDotDot) {
  TempDir tmp;
  std::ofstream(tmp / "a.txt") << "a";
  std::ofstream(tmp / ".hidden") << "h";
  fs::create_directory(tmp / "sub");
  fs::create_symlink("nowhere", tmp / "dangling");
  auto names = ListFolder(tmp.path());
  ASSERT_TRUE(names);
  // Sorted first because ListFolder promises no order.
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "a.txt", "dangling", "sub"}));
  // An empty folder gives an engaged, empty vector, which is not the same as failure.
  EXPECT_EQ(ListFolder(tmp / "sub"), std::vector<std::string>{});

  EXPECT_FALSE(ListFolder(tmp / "missing"));
  EXPECT_FALSE(ListFolder(tmp / "a.txt"));
}

TEST(Folders, CreatesOneLevelOnly) {
  TempDir tmp;
  std::ofstream(tmp / "file") << "x";
  fs::create_directory(tmp / "there");
  fs::create_directory_symlink("there", tmp / "link");
  // With umask 022, mode 0700 passes through unchanged, so the permission check below sees exactly
  // what CreateFolder asked for; the old mask is restored after the loop.
  const ::mode_t old_mask = ::umask(022);
  struct Case {
    const char* name;
    bool folder_afterwards;
  } cases[] = {
      {"new", true},         {"there", true},  // already a folder
      {"link", true},                          // a link to a folder is one
      {"file", false},                         // a file stays a file
      {"gone/child", false},                   // the parent is missing: nothing is made
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateFolder(tmp / c.name, 0700), c.folder_afterwards) << c.name;
    EXPECT_EQ(fs::is_directory(tmp / c.name), c.folder_afterwards) << c.name;
  }
  ::umask(old_mask);
  // 0700 under umask 022 stays 0700, which is owner_all.
  EXPECT_EQ(fs::status(tmp / "new").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(tmp / "gone"));
}

}  // namespace
}  // namespace orvix::platform
