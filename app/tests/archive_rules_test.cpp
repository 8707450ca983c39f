#include "app/archive_rules.h"

#include <gtest/gtest.h>

namespace orvix::app {
namespace {

TEST(ArchiveRules, EachTypeNamesItsComponents) {
  struct Case {
    TArcType type;
    const char* extractor;  // nullptr: nothing extracts it
    const char* writer;
  } cases[] = {
      {atZip, "dorUnZip", "dorZip"},   {atZipMV, "dorUnZip", nullptr},    {atZipExe, "dorUnZip", nullptr},
      {atJar, "dorUnJar", "dorJar"},   {atJarExe, nullptr, nullptr},      {atLzh, "dorUnLha", "dorLha"},
      {atLhaExe, "dorUnLha", nullptr}, {atCab, "dorUnCab", "dorMakeCab"}, {atCabExe, "dorUnCab", nullptr},
      {atGZip, "dorUnGZIP", nullptr},  {atAce, "dorUnACE", nullptr},      {atAceExe, nullptr, nullptr},
      {atHA, nullptr, nullptr},        {atUUE, "dorUUDecode", nullptr},   {atBh, "dorUnBh", "dorBlakHole"},
      {atNA, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeRules(c.type).extractor, c.extractor ? c.extractor : "") << ArcTypeMemberName(c.type);
    EXPECT_EQ(TypeRules(c.type).writer, c.writer ? c.writer : "") << ArcTypeMemberName(c.type);
  }
  EXPECT_EQ(TypeRules(atZipDS).setup, TExtractorSetup::kCopyCommentAndDirectory);
  EXPECT_EQ(TypeRules(atJar).setup, TExtractorSetup::kCopyCommentBuffer);
}

TEST(ArchiveRules, EveryExtractableTypeNamesItsExtractor) {
  for (int t = 0; t < kArcTypeCount; ++t) {
    const auto type = static_cast<TArcType>(t);
    if (type == atAceExe) continue;  // extractable, yet no route: the message
    EXPECT_EQ(TypeRules(type).Uses(kUseExtract), !TypeRules(type).extractor.empty()) << ArcTypeMemberName(type);
  }
}

}  // namespace
}  // namespace orvix::app
