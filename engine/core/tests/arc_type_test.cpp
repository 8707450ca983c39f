#include "engine/core/arc_type.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

TEST(ArcType, DisplayNamesKeepTheirStoredWidths) {
  for (int t = 0; t < kArcTypeCount; ++t) {
    auto type = static_cast<TArcType>(t);
    size_t expected = type == atNA ? 11 : 10;
    EXPECT_EQ(GetArcTypeName(type).size(), expected) << ArcTypeMemberName(type);
  }
  EXPECT_EQ(GetArcTypeName(atMsGZ), "MsGZ     \t");
  EXPECT_EQ(GetArcTypeName(atZipMV), "Zip MVol  ");
  EXPECT_EQ(ArcTypeMemberName(atZipExe), "atZipExe");
  EXPECT_EQ(static_cast<int>(atZoo), 34);
}

TEST(ArcType, SetsHoldTheirMembersOnly) {
  EXPECT_TRUE(InvalidArcTypes.Contains(atUnknown));
  EXPECT_FALSE(InvalidArcTypes.Contains(atZip));
}

}  // namespace
}  // namespace orvix
