#include "app/reg_text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvix::app
