#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace orvix::platform {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(CodePage, Cp437IsLosslessForEveryByte) {
  ASSERT_EQ(OemCodePage(), "CP437");
  std::string utf8 = OemToUtf8(AllBytes());
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToOem(utf8), AllBytes());
  EXPECT_EQ(OemToUtf8("\x81"
                      "ber Stra\xE1"
                      "e \xB0"),
            "über Straße ░");
  EXPECT_EQ(OemToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(OemToUtf8(""), "");
}

TEST(CodePage, UnmappableAndMalformedBecomeUnderscores) {
  struct Case {
    std::string utf8;
    std::string oem;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"€uro", "_uro"},        // CP437 has no euro sign
      {"日本.txt", "__.txt"},  // one "_" per character, not per byte
      {"a\xFF"
       "b",
       "a_b"},                  // invalid byte
      {"\xC0\xAF", "__"},       // overlong "/" must not turn into a separator
      {"\xED\xA0\x80", "___"},  // UTF-16 surrogate
      {"ok\xC3", "ok_"},        // cut off at the end
      {"\xC3\xBC", "\x81"},     // ü
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToOem(c.utf8), c.oem) << c.utf8;
}

TEST(CodePage, OemCodePageIsASettingSeenByEveryThread) {
  EXPECT_FALSE(SetOemCodePage("NO-SUCH-CODE-PAGE"));
  EXPECT_EQ(OemCodePage(), "CP437");
  EXPECT_EQ(OemToUtf8("\xD5"), "╒");

  ASSERT_TRUE(SetOemCodePage("CP850"));
  EXPECT_EQ(OemToUtf8("\xD5"), "ı");
  std::string seen;
  std::thread([&] { seen = OemToUtf8("\xD5"); }).join();
  EXPECT_EQ(seen, "ı");
  EXPECT_EQ(Utf8ToOem("ı╒"), "\xD5_");

  ASSERT_TRUE(SetOemCodePage("CP437"));
  EXPECT_EQ(OemToUtf8("\xD5"), "╒");
}

TEST(CodePage, Cp1252KeepsEveryByteIncludingItsHoles) {
  std::string utf8 = Cp1252ToUtf8(AllBytes());
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8ToCp1252(utf8), AllBytes());
  EXPECT_EQ(Cp1252ToUtf8("\x80\x81\xE9"), "€\u0081é");
  EXPECT_EQ(Utf8ToCp1252("€ é 日 \xFF"), "\x80 \xE9 _ _");
}

TEST(CodePage, ValidatesUtf8) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"ascii", true},
      {"Straße 日本 😀", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC0\x80", false},          // overlong NUL
      {"\xE0\x80\xAF", false},      // overlong "/"
      {"\xED\xB0\x80", false},      // surrogate
      {"\xE6\x97", false},          // truncated
      {"\x80", false},              // stray continuation byte
      {"\xFE", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace orvix::platform
