#include "platform/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvix-temp-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  static uint32_t Mode(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFFFFF;
  }

  std::string dir_;
};

TEST_F(TempFilesTest, SystemTempDirFollowsTmpdir) {
  {
    ScopedEnv tmpdir("TMPDIR", (dir_ + "/").c_str());
    EXPECT_EQ(SystemTempDir(), dir_);
  }
  ScopedEnv tmpdir("TMPDIR", (dir_ + "/missing").c_str());
  EXPECT_EQ(SystemTempDir(), "/tmp");
}

TEST_F(TempFilesTest, MakeTempFileNameCreatesPrivateUniqueFiles) {
  std::string first = MakeTempFileName(dir_);
  std::string second = MakeTempFileName(dir_);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path(), dir_);
  EXPECT_EQ(fs::path(first).filename().string().substr(0, 3), "dor");
  EXPECT_EQ(Mode(first), 0600u);
  EXPECT_EQ(fs::file_size(first), 0u);

  // A missing folder is created; an empty one means the system temporary folder.
  std::string nested = MakeTempFileName(dir_ + "/a/b", "zf_");
  EXPECT_EQ(fs::path(nested).parent_path(), dir_ + "/a/b");
  EXPECT_EQ(fs::path(nested).filename().string().substr(0, 3), "zf_");
  ScopedEnv tmpdir("TMPDIR", dir_.c_str());
  EXPECT_EQ(fs::path(MakeTempFileName("")).parent_path(), dir_);
  // A "/" in the prefix cannot move the file elsewhere.
  EXPECT_EQ(fs::path(MakeTempFileName(dir_, "../x")).parent_path(), dir_);
}

TEST_F(TempFilesTest, MakeTempFileNameMakesRelativeFoldersAbsolute) {
  std::string old_cwd = fs::current_path();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  std::string path = MakeTempFileName("rel");
  ASSERT_EQ(chdir(old_cwd.c_str()), 0);
  EXPECT_EQ(path.substr(0, dir_.size() + 5), dir_ + "/rel/");
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(TempFilesTest, MakeTempDirUsesRuntimeThenCacheFolder) {
  fs::create_directory(dir_ + "/run");
  ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_ + "/run").c_str());
  ScopedEnv cache("XDG_CACHE_HOME", (dir_ + "/cache").c_str());
  std::string made = MakeTempDir("view");
  EXPECT_EQ(fs::path(made).parent_path(), dir_ + "/run/orvix");
  EXPECT_EQ(fs::path(made).filename().string().substr(0, 4), "view");
  EXPECT_EQ(Mode(made), 0700u);
  EXPECT_EQ(Mode(dir_ + "/run/orvix"), 0700u);
  EXPECT_NE(MakeTempDir("view"), made);

  // A link planted where our folder belongs is not used; the cache folder is.
  fs::create_directory(dir_ + "/elsewhere");
  fs::create_directory(dir_ + "/run2");
  fs::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/run2/orvix");
  ScopedEnv runtime2("XDG_RUNTIME_DIR", (dir_ + "/run2").c_str());
  EXPECT_EQ(fs::path(MakeTempDir("x")).parent_path(), dir_ + "/cache/orvix");
  EXPECT_TRUE(fs::is_empty(dir_ + "/elsewhere"));
}

TEST_F(TempFilesTest, CreateDirPathMakesEveryLevel) {
  EXPECT_TRUE(CreateDirPath(dir_ + "/one/two/three/"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/one/two/three"));
  EXPECT_TRUE(CreateDirPath(dir_ + "/one"));  // existing
  std::ofstream(dir_ + "/file") << "x";
  EXPECT_FALSE(CreateDirPath(dir_ + "/file/sub"));
  EXPECT_FALSE(CreateDirPath(""));
}

TEST_F(TempFilesTest, RemoveTreeNeverFollowsLinks) {
  // outside/keep.txt must survive removing tree/, which links to it in three ways.
  fs::create_directories(dir_ + "/outside");
  std::ofstream(dir_ + "/outside/keep.txt") << "keep";
  fs::create_directories(dir_ + "/tree/sub/deeper");
  std::ofstream(dir_ + "/tree/sub/deeper/f") << "x";
  std::ofstream(dir_ + "/tree/.hidden") << "x";
  fs::create_directory_symlink(dir_ + "/outside", dir_ + "/tree/dirlink");
  fs::create_symlink(dir_ + "/outside/keep.txt", dir_ + "/tree/sub/filelink");
  fs::create_symlink(dir_ + "/nowhere", dir_ + "/tree/dangling");
  ASSERT_EQ(chmod((dir_ + "/tree/sub/deeper").c_str(), 0555), 0);  // read-only folder
  ASSERT_EQ(chmod((dir_ + "/tree/sub").c_str(), 0500), 0);

  EXPECT_TRUE(RemoveTree(dir_ + "/tree"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ + "/tree")));
  EXPECT_TRUE(fs::exists(dir_ + "/outside/keep.txt"));

  // The path itself a link to a folder: only the link goes.
  fs::create_directory_symlink(dir_ + "/outside", dir_ + "/top");
  EXPECT_TRUE(RemoveTree(dir_ + "/top"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ + "/top")));
  EXPECT_TRUE(fs::exists(dir_ + "/outside/keep.txt"));

  EXPECT_TRUE(RemoveTree(dir_ + "/missing"));
  EXPECT_TRUE(RemoveTree(dir_ + "/outside/keep.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/outside/keep.txt"));
}

}  // namespace
}  // namespace orvix::platform
