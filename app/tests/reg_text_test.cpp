#include "app/reg_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "app/tests/temp_registry.h"

namespace orvix::app {
namespace {

using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

class RegTextTest : public testing::TempRegistryTest {};

TEST_F(RegTextTest, ExportThenImportIntoAnEmptyStoreReproducesItExactly) {
  const std::string odd_key = "Odd [key] = \"name\" ; with spaces ";
  auto key =
      registry_->OpenKey(HKEY_CURRENT_USER, "Software\\Orvix\\" + odd_key + "\\\xc3\xa9t\xc3\xa9", true);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->WriteString("z first", "back\\slash \"quote\" \r\n line\tend\\"));
  ASSERT_TRUE(key->WriteString("", "default"));
  ASSERT_TRUE(key->WriteString("@", "a value named @"));
  ASSERT_TRUE(key->WriteString("na\\me=\"x\"\n", ""));
  ASSERT_TRUE(key->WriteInteger("neg", -2));
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(key->WriteBinary("long", bytes));
  ASSERT_TRUE(key->WriteBinary("none", {}));
  ASSERT_TRUE(registry_->CreateKey(HKEY_CURRENT_USER, "Software\\Orvix\\Empty"));
  ASSERT_TRUE(registry_->OpenKey(HKEY_CURRENT_USER, "", false)->WriteInteger("at root", 1));
  ASSERT_TRUE(registry_->OpenKey(HKEY_CLASSES_ROOT, ".zip", true)->WriteString("", "Orvix.zip"));

  const auto text = ExportRegText(*registry_, HKEY_CURRENT_USER, "");
  ASSERT_TRUE(text);
  const auto user = Dump(HKEY_CURRENT_USER);

  options_.user_dir = root_ + "/other-user";
  registry_ = std::make_unique<platform::Registry>(options_);
  const RegImportResult result = ImportRegText(*registry_, *text);
  ASSERT_TRUE(result.ok) << result.line << ": " << result.error;
  EXPECT_EQ(ExportRegText(*registry_, HKEY_CURRENT_USER, ""), text);
  EXPECT_EQ(Dump(HKEY_CURRENT_USER), user);

  // One key tree, and CRLF line ends as an editor may leave them.
  const auto tree = ExportRegText(*registry_, HKEY_CURRENT_USER, "\\Software\\Orvix\\Empty");
  EXPECT_EQ(tree, "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvix\\Empty]\n\n");
  EXPECT_FALSE(ExportRegText(*registry_, HKEY_CURRENT_USER, "Software\\Missing"));
  ASSERT_TRUE(
      ImportRegText(*registry_, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=hex:01,\\\r\n  02\r\n").ok);
  EXPECT_EQ(registry_->OpenKeyReadOnly(HKEY_LOCAL_MACHINE, "A")->ReadBinary("v"),
            (std::vector<uint8_t>{1, 2}));
}

TEST_F(RegTextTest, ABadLineIsReportedAndNothingIsWritten) {
  EXPECT_EQ(ImportRegText(*registry_, "[HKEY_CURRENT_USER\\A]\n").line, 1);
  EXPECT_EQ(ImportRegText(*registry_, "REGEDIT4\n\"v\"=dword:00000001\n").line, 2);

  // Each bad line comes after a good key block, as line 5.
  const char* bad_lines[] = {
      "[HKEY_USERS\\A]", "[HKEY_CURRENT_USER\\A", "\"v\"=dword:1",   "\"v\"=dword:0000000g",
      "\"v\"=hex:1,2",   "\"v\"=hex:01,",         "\"v\"=hex:01,\\", "\"v=\"x\"",
      "\"v\"=\"x\\t\"",  "\"v\"=\"x\" trailing",  "\"v\"=qword:1",   "v=\"x\"",
  };
  for (const char* bad : bad_lines) {
    const std::string text =
        std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Before]\n\"ok\"=\"1\"\n") + bad + "\n";
    const RegImportResult result = ImportRegText(*registry_, text);
    EXPECT_FALSE(result.ok) << bad;
    EXPECT_EQ(result.line, 5) << bad << ": " << result.error;
  }
  EXPECT_FALSE(registry_->KeyExists(HKEY_CURRENT_USER, "Before"));

  LockMachineHives();
  const RegImportResult locked =
      ImportRegText(*registry_, "REGEDIT4\n[HKEY_CURRENT_USER\\B]\n[HKEY_LOCAL_MACHINE\\A]\n");
  EXPECT_FALSE(locked.ok);
  EXPECT_NE(locked.error.find("no write access"), std::string::npos);
  EXPECT_FALSE(registry_->KeyExists(HKEY_CURRENT_USER, "B"));  // no hive written in part
}

// A NUL in a value name used to pass the parser and fail only at the write, reported without
// a line as "cannot write"; it is a bad line like any other.
TEST_F(RegTextTest, ANulInAValueNameIsReportedWithItsLine) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view line, error;
  } cases[] = {
      {"\"v\0w\"=\"x\""sv, "a NUL inside a value name"},
      {"\"v\"=\"x\0y\""sv, "a NUL inside a string"},
      {"[HKEY_CURRENT_USER\\A\0B]"sv, "invalid key name"},
  };
  for (const auto& c : cases) {
    const std::string text =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Before]\n\"ok\"=\"1\"\n" + std::string(c.line) + "\n";
    const RegImportResult result = ImportRegText(*registry_, text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 5) << result.error;
    EXPECT_EQ(result.error, c.error);
  }
  EXPECT_FALSE(registry_->KeyExists(HKEY_CURRENT_USER, "Before"));
}

// An import naming the user and the machine hive, while another process holds the machine
// hive's write lock, used to commit the user hive's part and then say "nothing was imported"
// without naming the lock. Now no hive changes and the message names the locked one.
TEST_F(RegTextTest, AnImportOfTwoHivesWithOneLockedWritesNeither) {
  ASSERT_TRUE(registry_->OpenKey(HKEY_CURRENT_USER, "Keep", true)->WriteString("v", "old"));
  ASSERT_TRUE(registry_->CreateKey(HKEY_LOCAL_MACHINE, "M"));
  registry_.reset();

  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds a write transaction on the machine hive until told to let go (or the test ends).
    close(locked[0]);
    close(release[1]);
    platform::Registry other(options_);
    other.Write(HKEY_LOCAL_MACHINE, [&](platform::RegTransaction& t) {
      t.CreateKey({"Child"});
      char byte = 1;
      if (write(locked[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
      return false;
    });
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);

  options_.busy_timeout_ms = 200;
  registry_ = std::make_unique<platform::Registry>(options_);
  const std::string text =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Keep]\n\"v\"=\"new\"\n\n[HKEY_CURRENT_USER\\New]\n\n"
      "[HKEY_LOCAL_MACHINE\\M]\n\"v\"=dword:00000001\n";
  const RegImportResult result = ImportRegText(*registry_, text);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.line, 0);
  EXPECT_TRUE(result.written.empty());
  EXPECT_NE(result.error.find("HKEY_LOCAL_MACHINE"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find(registry_->HiveFile(HKEY_LOCAL_MACHINE)), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("locked by another program"), std::string::npos) << result.error;
  EXPECT_EQ(registry_->OpenKeyReadOnly(HKEY_CURRENT_USER, "Keep")->ReadString("v"), "old");
  EXPECT_FALSE(registry_->KeyExists(HKEY_CURRENT_USER, "New"));

  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);

  // With the lock gone the same text goes in whole.
  ASSERT_TRUE(ImportRegText(*registry_, text).ok);
  EXPECT_EQ(registry_->OpenKeyReadOnly(HKEY_CURRENT_USER, "Keep")->ReadString("v"), "new");
  EXPECT_TRUE(registry_->KeyExists(HKEY_CURRENT_USER, "New"));
  EXPECT_EQ(registry_->OpenKeyReadOnly(HKEY_LOCAL_MACHINE, "M")->ReadInteger("v"), 1);
  EXPECT_FALSE(registry_->KeyExists(HKEY_LOCAL_MACHINE, "Child"));
}

// Export used to look every key up again from the root, twice, so its cost grew with the
// square of the depth (1,000 nested keys took 10 s). It walks the tree once now; 10,000
// nested keys export in a fraction of a second.
TEST_F(RegTextTest, ExportOfTenThousandNestedKeysWalksTheTreeOnce) {
  constexpr int kDepth = 10000;
  std::string path = "k";
  for (int depth = 2; depth <= kDepth; ++depth) path += "\\k";
  ASSERT_TRUE(registry_->CreateKey(HKEY_CURRENT_USER, path));
  ASSERT_TRUE(registry_->OpenKey(HKEY_CURRENT_USER, path, false)->WriteString("deepest", "x"));
  ASSERT_TRUE(
      registry_->OpenKey(HKEY_CURRENT_USER, path.substr(0, 2 * 5000 - 1), false)->WriteInteger("middle", 1));
  ASSERT_TRUE(registry_->CreateKey(HKEY_CURRENT_USER, "a"));  // a sibling, sorted first

  std::string expected = "REGEDIT4\n\n[HKEY_CURRENT_USER\\a]\n\n";
  for (int depth = 1; depth <= kDepth; ++depth) {
    expected += "[HKEY_CURRENT_USER\\";
    expected.append(path, 0, 2 * depth - 1);
    expected += "]\n";
    if (depth == 5000) expected += "\"middle\"=dword:00000001\n";
    if (depth == kDepth) expected += "\"deepest\"=\"x\"\n";
    expected += "\n";
  }
  const auto text = ExportRegText(*registry_, HKEY_CURRENT_USER, "");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), expected.size());
  EXPECT_TRUE(*text == expected);  // not EXPECT_EQ: a failure would print 100 MB

  // Below a key deep in the tree, the paths carried down start at that key.
  const auto tail = ExportRegText(*registry_, HKEY_CURRENT_USER, path.substr(0, 2 * (kDepth - 1) - 1));
  ASSERT_TRUE(tail);
  const std::string tail_expected =
      expected.substr(expected.find("[HKEY_CURRENT_USER\\" + path.substr(0, 2 * (kDepth - 1) - 1) + "]"));
  EXPECT_TRUE(*tail == "REGEDIT4\n\n" + tail_expected);
}

}  // namespace
}  // namespace orvix::app
