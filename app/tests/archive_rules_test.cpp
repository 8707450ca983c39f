#include "app/archive_rules.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

TEST(ArchiveRules, DispatchTablesNameOneComponentPerType) {
  struct Case {
    TArcType type;
    const char* extractor;  // nullptr: nothing extracts it
    const char* writer;
  } cases[] = {
      {atZip, "dorUnZip", "dorZip"},   {atZipMV, "dorUnZip", nullptr},    {atZipExe, "dorUnZip", nullptr},
      {atJar, "dorUnJar", "dorJar"},   {atJarExe, nullptr, nullptr},      {atLzh, "dorUnLha", "dorLha"},
      {atLhaExe, "dorUnLha", nullptr}, {atCab, "dorUnCab", "dorMakeCab"}, {atCabExe, nullptr, nullptr},
      {atGZip, "dorUnGZIP", nullptr},  {atAce, "dorUnACE", nullptr},      {atAceExe, nullptr, nullptr},
      {atHA, nullptr, nullptr},        {atUUE, "dorUUDecode", nullptr},   {atBh, "dorUnBh", "dorBlakHole"},
      {atNA, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const TExtractorRoute* e = ExtractorFor(c.type);
    const TWriterRoute* w = WriterFor(c.type);
    EXPECT_EQ(e ? e->component.name : "", c.extractor ? c.extractor : "") << ArcTypeMemberName(c.type);
    EXPECT_EQ(w ? w->component.name : "", c.writer ? c.writer : "") << ArcTypeMemberName(c.type);
  }
  EXPECT_EQ(ExtractorFor(atZipDS)->setup, TExtractorSetup::kCopyCommentAndDirectory);
  EXPECT_EQ(ExtractorFor(atJar)->setup, TExtractorSetup::kCopyCommentBuffer);
}

TEST(ArchiveRules, EveryExtractableTypeHasAnExtractorRoute) {
  for (int t = 0; t < kArcTypeCount; ++t) {
    const auto type = static_cast<TArcType>(t);
    if (type == atAceExe || type == atCabExe) continue;  // extractable, yet no route: the message
    EXPECT_EQ(ExtractableArcTypes.Contains(type), ExtractorFor(type) != nullptr) << ArcTypeMemberName(type);
  }
}

}  // namespace
}  // namespace orvix
