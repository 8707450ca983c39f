/*
 * Tests Registry, a store of keys holding typed values, split into hives that each live in their
 * own SQLite file under the user or machine folder given in RegistryOptions. The fixture gives
 * each test fresh folders under /tmp and leaves it to Registry to create them. The cases cover
 * typed round trips and type checks, value order and subkey sorting, deleting a key tree, key path
 * parsing, and missing hives that stay without a file. They also cover read-only folders and
 * options, damaged hives that are set aside with a notice, and two processes writing at once.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp changes the array in place; the user and machine folders are only named here, not
    // made.
    char pattern[] = "/tmp/orvix_registry_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    options_.user_dir = root_ + "/user";
    options_.machine_dir = root_ + "/machine";
  }
  void TearDown() override {
    // Some tests take write permission away from the machine folder, and remove_all cannot delete
    // entries inside a folder without it, so permissions are restored first.
    for (const auto& dir : {options_.user_dir, options_.machine_dir})
      if (fs::exists(dir)) fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(root_);
  }

  // A missing file reads as an empty string.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string root_;
  RegistryOptions options_;
};

TEST_F(RegistryTest, TypedValuesReadBackAsWrittenAndOnlyAsTheirType) {
  Registry reg(options_);
  // true creates the key and its parents; the leading backslash is ignored, since the later open
  // without it finds the same key.
  auto key = reg.OpenKey(HKEY_CURRENT_USER, "\\Software\\Orvix\\View", true);
  ASSERT_TRUE(key);
  // UTF-8, quotes, a backslash, a tab and CRLF must all come back byte for byte.
  const std::string odd = "caf\xc3\xa9 \"quoted\" back\\slash\ttab\r\nline";
  ASSERT_TRUE(key->WriteString("Text", odd));
  ASSERT_TRUE(key->WriteString("Empty", ""));
  ASSERT_TRUE(key->WriteInteger("Min", INT32_MIN));
  ASSERT_TRUE(key->WriteInteger("Max", INT32_MAX));
  ASSERT_TRUE(key->WriteBool("Flag", true));
  ASSERT_TRUE(key->WriteBinary("Bytes", {0, 1, 0xff}));
  ASSERT_TRUE(key->WriteBinary("NoBytes", {}));
  // The empty name is the key's default value.
  ASSERT_TRUE(key->WriteString("", "default value"));
  // A name containing NUL is refused and nothing is stored, as ValueExists shows below.
  EXPECT_FALSE(key->WriteString("Nul", std::string("a\0b", 3)));

  auto again = reg.OpenKeyReadOnly(HKEY_CURRENT_USER, "Software\\Orvix\\View");
  ASSERT_TRUE(again);
  // OpenKeyReadOnly yields a handle that refuses every write, as the last check shows.
  EXPECT_FALSE(again->Writable());
  EXPECT_EQ(again->ReadString("Text"), odd);
  EXPECT_EQ(again->ReadString("Empty"), "");
  EXPECT_EQ(again->ReadInteger("Min"), INT32_MIN);
  EXPECT_EQ(again->ReadInteger("Max"), INT32_MAX);
  EXPECT_EQ(again->ReadBool("Flag"), true);
  EXPECT_EQ(again->ReadBinary("Bytes"), (std::vector<uint8_t>{0, 1, 0xff}));
  EXPECT_EQ(again->ReadBinary("NoBytes"), std::vector<uint8_t>{});
  EXPECT_EQ(again->ReadString(""), "default value");
  EXPECT_FALSE(again->ValueExists("Nul"));
  // Names compare as the registry's do.
  EXPECT_EQ(again->ReadInteger("max"), INT32_MAX);
  // Wrong types and out-of-range booleans read as missing.
  EXPECT_FALSE(again->ReadInteger("Text"));
  // Each typed read of a value stored as another type gives nullopt rather than a conversion.
  EXPECT_FALSE(again->ReadString("Min"));
  EXPECT_FALSE(again->ReadBinary("Flag"));
  EXPECT_FALSE(again->ReadBool("Max"));
  EXPECT_FALSE(again->WriteString("Text", "read-only handle"));
}

TEST_F(RegistryTest, ValuesKeepCreationOrderAndSubkeysSort) {
  Registry reg(options_);
  auto key = reg.OpenKey(HKEY_CURRENT_USER, "Software\\Orvix\\Favourites", true);
  ASSERT_TRUE(key);
  for (const char* name : {"Fav3", "Fav1", "Fav2"}) ASSERT_TRUE(key->WriteString(name, name));
  // Overwriting an existing value keeps its place in the creation order.
  ASSERT_TRUE(key->WriteString("Fav1", "replaced"));  // keeps its place
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Fav3", "Fav1", "Fav2"}));
  EXPECT_EQ(key->ReadString("Fav1"), "replaced");
  ASSERT_TRUE(key->DeleteValue("Fav3"));
  // Deleting a value that is already gone returns false.
  EXPECT_FALSE(key->DeleteValue("Fav3"));
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Fav1", "Fav2"}));

  for (const char* sub : {"b", "C", "a"})
    ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, std::string("Software\\") + sub));
  auto software = reg.OpenKeyReadOnly(HKEY_CURRENT_USER, "Software");
  ASSERT_TRUE(software);
  // Subkeys sort without regard to case, so "C" falls between "b" and "Orvix".
  EXPECT_EQ(software->SubKeyNames(), (std::vector<std::string>{"a", "b", "C", "Orvix"}));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTreeAndNothingBeside) {
  Registry reg(options_);
  // OpenKey with true creates the whole chain of missing keys in one call.
  ASSERT_TRUE(reg.OpenKey(HKEY_CURRENT_USER, "Software\\Orvix\\FileAssociations\\.zip", true)
                  ->WriteBool("Exist", true));
  ASSERT_TRUE(reg.OpenKey(HKEY_CURRENT_USER, "Software\\Orvix\\View", true)->WriteBool("ColDate", true));
  // OrvixRT shares the prefix "Orvix" and must survive, so deletion matches whole path components.
  ASSERT_TRUE(reg.OpenKey(HKEY_CURRENT_USER, "Software\\OrvixRT", true)->WriteString("AppLocation", "/x"));

  ASSERT_TRUE(reg.DeleteKey(HKEY_CURRENT_USER, "Software\\Orvix"));
  EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, "Software\\Orvix"));
  EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, "Software\\Orvix\\FileAssociations\\.zip"));
  EXPECT_EQ(reg.OpenKeyReadOnly(HKEY_CURRENT_USER, "Software\\OrvixRT")->ReadString("AppLocation"), "/x");
  EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, "Software\\Orvix"));
  // The empty path names the hive root, which cannot be deleted.
  EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, ""));  // the hive root stays

  // Recreating the key does not bring back values of the old tree.
  ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, "Software\\Orvix\\View"));
  EXPECT_TRUE(reg.OpenKeyReadOnly(HKEY_CURRENT_USER, "Software\\Orvix\\View")->Values().empty());
}

TEST_F(RegistryTest, KeyPathsAndNamesAreData) {
  const struct {
    const char* path;
    std::optional<KeyPath> parsed;
  } cases[] = {
      {"", KeyPath{}},
      {"\\", KeyPath{}},
      {"\\Software\\Orvix\\", KeyPath{"Software", "Orvix"}},
      {"Software\\\\Orvix", KeyPath{"Software", "Orvix"}},
      {"a/b [c] = \"d\"", KeyPath{"a/b [c] = \"d\""}},
      {"bad\nname", std::nullopt},
      {"bad\rname", std::nullopt},
  };
  // Empty and lone-backslash paths are the root, and extra separators are dropped. Slashes,
  // brackets, quotes and equals signs stay part of one component, while CR or LF makes the path
  // invalid.
  for (const auto& c : cases) EXPECT_EQ(ParseKeyPath(c.path), c.parsed) << c.path;

  Registry reg(options_);
  // Key and value names that read like SQL text are stored and read back verbatim.
  const std::string hostile = "x'); DROP TABLE keys; --";
  auto key = reg.OpenKey(HKEY_CURRENT_USER, hostile + "\\" + hostile, true);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->WriteString(hostile, hostile));
  EXPECT_EQ(reg.OpenKeyReadOnly(HKEY_CURRENT_USER, hostile + "\\" + hostile)->ReadString(hostile), hostile);
  EXPECT_FALSE(reg.OpenKey(HKEY_CURRENT_USER, "bad\nname", true));
}

TEST_F(RegistryTest, HivesAreSeparateFilesAndAMissingHiveReadsEmptyWithoutAFile) {
  Registry reg(options_);
  // Looking into a hive that was never written creates no file.
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, "Software"));
  EXPECT_FALSE(fs::exists(reg.HiveFile(HKEY_LOCAL_MACHINE)));
  ASSERT_TRUE(reg.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Orvix"));
  // The classes hive sits in machine_dir beside the machine hive, as classes.sqlite.
  ASSERT_TRUE(reg.CreateKey(HKEY_CLASSES_ROOT, ".zip"));
  EXPECT_TRUE(fs::exists(options_.machine_dir + "/machine.sqlite"));
  EXPECT_TRUE(fs::exists(options_.machine_dir + "/classes.sqlite"));
  EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, "Software\\Orvix"));
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, ".zip"));
  EXPECT_TRUE(reg.TakeNotices().empty());
}

TEST_F(RegistryTest, AFolderWithoutWritePermissionMakesItsHivesReadOnly) {
  {
    Registry reg(options_);
    ASSERT_TRUE(
        reg.OpenKey(HKEY_LOCAL_MACHINE, "Software\\Orvix\\FileAssociations", true)->WriteBool("Zip", true));
  }
  // Write permission is dropped only after the hive exists, so the second Registry finds a file it
  // can read but not change.
  fs::permissions(options_.machine_dir, fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::others_read);
  Registry reg(options_);
  EXPECT_FALSE(reg.HiveWritable(HKEY_LOCAL_MACHINE));
  // The classes hive shares the folder, so it is read-only too, while the user hive stays
  // writable.
  EXPECT_FALSE(reg.HiveWritable(HKEY_CLASSES_ROOT));
  EXPECT_TRUE(reg.HiveWritable(HKEY_CURRENT_USER));
  // Even OpenKey without creation fails on a hive that cannot be written; OpenKeyReadOnly still
  // works.
  EXPECT_FALSE(reg.OpenKey(HKEY_LOCAL_MACHINE, "Software\\Orvix\\FileAssociations", false));
  EXPECT_FALSE(reg.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Other"));
  EXPECT_FALSE(reg.DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Orvix"));
  auto key = reg.OpenKeyReadOnly(HKEY_LOCAL_MACHINE, "Software\\Orvix\\FileAssociations");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadBool("Zip"), true);

  // read_only makes every hive non-writable and keeps Registry from making its folders.
  options_.read_only = true;
  Registry read_only(options_);
  EXPECT_FALSE(read_only.HiveWritable(HKEY_CURRENT_USER));
  EXPECT_FALSE(read_only.CreateKey(HKEY_CURRENT_USER, "Software"));
  EXPECT_FALSE(fs::exists(options_.user_dir));
}

TEST_F(RegistryTest, ADamagedHiveIsSetAsideOnceAndAFreshOneUsed) {
  const std::string file = options_.user_dir + "/user.sqlite";
  // A real hive with its last page overwritten: the header still says SQLite.
  {
    Registry reg(options_);
    auto key = reg.OpenKey(HKEY_CURRENT_USER, "Software\\Orvix\\View", true);
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(key->WriteString("v" + std::to_string(i), std::string(100, 'x')));
  }
  std::string broken_page = Slurp(file);
  // More than two 4096-byte pages, so overwriting the last one leaves the header page intact.
  ASSERT_GT(broken_page.size(), 8192u);
  std::fill(broken_page.end() - 4096, broken_page.end(), '\xee');
  // One file has only the header text followed by junk; the other is a real hive with its last
  // page overwritten.
  const std::string damages[] = {"SQLite format 3" + std::string(4096, '\x5a'), broken_page};

  for (const std::string& damage : damages) {
    fs::remove_all(options_.user_dir);
    fs::create_directories(options_.user_dir);
    Spit(file, damage);
    // Because ".damaged" is taken, the broken hive must move to ".damaged-1" and leave the earlier
    // file as it is.
    Spit(file + ".damaged", "an earlier damaged file");
    {
      Registry reg(options_);
      EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, "Software\\Orvix\\View"));
      const auto notices = reg.TakeNotices();
      // Exactly one notice, naming where the file went; TakeNotices empties the list, so a second
      // call returns nothing.
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_NE(notices[0].find(file + ".damaged-1"), std::string::npos) << notices[0];
      EXPECT_TRUE(reg.TakeNotices().empty());
      // The fresh hive that replaces the damaged one accepts writes.
      EXPECT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, "Software\\Orvix"));
    }
    EXPECT_EQ(Slurp(file + ".damaged-1"), damage);
    EXPECT_EQ(Slurp(file + ".damaged"), "an earlier damaged file");
    // A new Registry opens the fresh hive without setting anything aside again.
    Registry again(options_);
    EXPECT_TRUE(again.KeyExists(HKEY_CURRENT_USER, "Software\\Orvix"));
    EXPECT_TRUE(again.TakeNotices().empty());
  }
}

TEST_F(RegistryTest, ADamagedHiveInAReadOnlyFolderIsLeftAsItIs) {
  fs::create_directories(options_.machine_dir);
  const std::string file = options_.machine_dir + "/machine.sqlite";
  Spit(file, "not a database at all, not even close to one........................");
  // Without write permission the damaged file cannot be moved, so it stays as it is and the hive
  // reads as empty.
  fs::permissions(options_.machine_dir, fs::perms::owner_read | fs::perms::owner_exec);
  Registry reg(options_);
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, "Software"));
  EXPECT_FALSE(reg.KeyExists(HKEY_LOCAL_MACHINE, "Software"));
  // Two lookups still give only one notice.
  EXPECT_EQ(reg.TakeNotices().size(), 1u);
  EXPECT_EQ(Slurp(file), "not a database at all, not even close to one........................");
}

// Each child writes 1,000 values, one transaction each, into the same key while the other
// does the same; nothing may be lost or fail on a busy lock.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  { Registry(options_).CreateKey(HKEY_CURRENT_USER, "Software\\Orvix\\Load"); }
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = fork();
    ASSERT_GE(children[child], 0);
    // The child exits through _exit so the test framework's exit handlers do not run in it; the
    // inner scope destroys the Registry first.
    if (children[child] == 0) {
      int failures = 0;
      {
        Registry reg(options_);
        auto key = reg.OpenKey(HKEY_CURRENT_USER, "Software\\Orvix\\Load", false);
        // Each call is its own write, and any false return counts as a failure.
        for (int i = 0; key && i < 1000; ++i)
          failures += !key->WriteInteger("p" + std::to_string(child) + "_" + std::to_string(i), i);
        if (!key) failures = 1;
      }
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry reg(options_);
  auto values = reg.OpenKeyReadOnly(HKEY_CURRENT_USER, "Software\\Orvix\\Load")->Values();
  // 2000 is 2 children times 1000 distinct names, so a single lost write shows up.
  EXPECT_EQ(values.size(), 2000u);
}

}  // namespace
}  // namespace orvix::platform
