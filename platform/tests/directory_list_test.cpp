#include "platform/directory_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(std::vector<DirectoryEntry> entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The listing's device and inode must compare equal to StatPath's, or every folder of a walk
// would look swapped; and a link is never taken for what it points at.
TEST(ListDirectory, DescribesEntriesAsThemselvesAndRefusesSwappedFolders) {
  std::string base = (fs::temp_directory_path() / "orvix-dirlist-XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  std::string dir = base + "/dir";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  std::ofstream(dir + "/file.txt") << "12345";
  ASSERT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
  ASSERT_EQ(symlink("dir", (base + "/dir_link").c_str()), 0);

  auto info = StatPath(dir);
  ASSERT_TRUE(info);
  std::vector<DirectoryEntry> entries{{"stale", {}}};
  ASSERT_TRUE(ListDirectory(dir, *info, false, entries));
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"file.txt", "link", "sub"}));
  for (const DirectoryEntry& e : entries) {
    auto own = StatPath(dir + "/" + e.name, false);
    ASSERT_TRUE(own) << e.name;
    EXPECT_EQ(e.info.dev, own->dev) << e.name;
    EXPECT_EQ(e.info.ino, own->ino) << e.name;
    EXPECT_EQ(e.info.mode, own->mode) << e.name;
  }
  auto link = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name == "link"; });
  EXPECT_TRUE(link->info.is_symlink);
  EXPECT_FALSE(link->info.is_directory);

  // A link in the folder's place: refused unless asked to follow.
  errno = 0;
  EXPECT_FALSE(ListDirectory(base + "/dir_link", *info, false, entries));
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(ListDirectory(base + "/dir_link", *info, true, entries));

  // Another folder than the one examined.
  auto sub = StatPath(dir + "/sub");
  ASSERT_TRUE(sub);
  errno = 0;
  EXPECT_FALSE(ListDirectory(dir, *sub, false, entries));
  EXPECT_EQ(errno, ESTALE);

  fs::remove_all(base);
}

}  // namespace
}  // namespace orvix::platform
