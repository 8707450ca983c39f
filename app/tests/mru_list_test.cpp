#include "app/mru_list.h"

#include <gtest/gtest.h>

#include "app/tests/temp_registry.h"

namespace orvix::app {
namespace {

using Items = std::vector<std::string>;

class MruListTest : public testing::TempRegistryTest {};

TEST_F(MruListTest, NewestFirstWithoutDuplicatesInTheSharedFormat) {
  MruList mru(*registry_);
  EXPECT_TRUE(mru.Items().empty());
  for (const char* path : {"/a.zip", "/b.zip", "/c.zip", "/a.zip"}) ASSERT_TRUE(mru.Add(path, 8));
  EXPECT_EQ(mru.Items(), (Items{"/a.zip", "/c.zip", "/b.zip"}));
  EXPECT_FALSE(mru.Add("relative.zip", 8));
  ASSERT_TRUE(mru.Add("/b.zip", 0));  // a list size of 0 keeps no recent files
  EXPECT_TRUE(mru.Items().empty());

  // Another program (the tray) reads exactly these values.
  MruList fresh(*registry_);
  ASSERT_TRUE(fresh.Clear());
  for (const char* path : {"/1", "/2", "/3"}) ASSERT_TRUE(fresh.Add(path, 2));
  auto key = registry_->OpenKeyReadOnly(platform::HKEY_CURRENT_USER, kMruKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames(), (Items{"1", "2"}));
  EXPECT_EQ(key->ReadString("1"), "/3");
  EXPECT_EQ(key->ReadString("2"), "/2");
}

TEST_F(MruListTest, RemovesTrimsAndDropsVanishedFiles) {
  MruList mru(*registry_);
  for (const char* path : {"/gone1", "/kept", "/gone2", "/Kept"}) ASSERT_TRUE(mru.Add(path, 10));
  ASSERT_TRUE(mru.RemoveMissing([](const std::string& p) { return p.find("gone") == std::string::npos; }));
  EXPECT_EQ(mru.Items(), (Items{"/Kept", "/kept"}));  // paths are case-sensitive
  ASSERT_TRUE(mru.Remove("/Kept"));
  EXPECT_EQ(mru.Items(), (Items{"/kept"}));
  ASSERT_TRUE(mru.Trim(0));
  EXPECT_TRUE(mru.Items().empty());

  // Values another program left in a gappy or odd state: read up to the first gap.
  auto key = registry_->OpenKey(platform::HKEY_CURRENT_USER, kMruKey, true);
  ASSERT_TRUE(key->WriteString("1", "/x"));
  ASSERT_TRUE(key->WriteInteger("2", 5));
  ASSERT_TRUE(key->WriteString("3", "/y"));
  ASSERT_TRUE(key->WriteString("5", "/after-gap"));
  EXPECT_EQ(mru.Items(), (Items{"/x", "/y"}));
}

}  // namespace
}  // namespace orvix::app
