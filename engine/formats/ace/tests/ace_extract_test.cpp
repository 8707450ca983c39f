// Extracting ACE archives: stored entries from the corpus and from archives built here, the
// CRC check, and entries we do not decode (compressed, encrypted) reported before any question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/formats/ace/ace_format.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/extract_run.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::ContentsOf;
using testing::RunExtractor;
using testing::TempDir;

const TFormatTable& Ace() {
  static const TFormatTable table({&ace::kAceFormat});
  return table;
}

std::string Corpus(const std::string& name) {
  return std::string(ORVIX_CORPUS_DIR) + "/ace/" + name;
}

TEST(AceExtract, CorpusStoredSamplesExtract) {
  using Files = std::map<std::string, std::string>;
  struct Case {
    const char* file;
    Files expected;
  } cases[] = {
      {"sflock_ace_plain.ace", Files{{"ace.txt", "wow .ace"}}},
      {"sflock_ace_nested.ace", Files{{"b00/", ""}, {"b00/ace.txt", "wow .ace"}}},
      {"sflock_ace_nested2.ace", Files{{"derp/", ""}, {"derp/b00/", ""}, {"derp/b00/ace.txt", "wow .ace"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing::ExtractResult r = RunExtractor(Ace(), Corpus(c.file), dir / "out");
    EXPECT_TRUE(r.reports.empty()) << c.file << ": " << r.Codes();
    EXPECT_EQ(ContentsOf(dir / "out"), c.expected) << c.file;
    EXPECT_EQ(RunExtractor(Ace(), Corpus(c.file), "").done, 1) << c.file;
  }
  TempDir dir;
  testing::ExtractResult r = RunExtractor(Ace(), Corpus("patool_t.ace"), dir / "out");
  EXPECT_TRUE(r.reports.empty()) << r.Codes();
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(ContentsOf(dir / "out").at("t/t.txt").size(), 2u);
}

// The compressed entries of the ACE 2.0 sample are reported; only a stored one may extract.
TEST(AceExtract, EntriesNotDecodedHereAreReportedNotGuessed) {
  TempDir dir;
  bool asked = false;
  testing::ExtractResult r = RunExtractor(Ace(), Corpus("macpacker_defaultArchive.ace"), dir / "out", [&](TUnBase& x) {
    x.OnFileExists = [&](TComponent&, const std::string&, std::string&, TOverwriteMode&) { asked = true; };
  });
  EXPECT_FALSE(asked);
  EXPECT_TRUE(r.Reported(kMsgUnsupportedMethod)) << r.Codes();
  for (const auto& [name, bytes] : ContentsOf(dir / "out")) {
    if (name.back() == '/') continue;
    EXPECT_EQ(name, "hello world.txt");
    EXPECT_EQ(bytes.size(), 14u);
  }
}

TEST(AceExtract, BuiltArchivesCheckTheirCrcAndRefuseEncryption) {
  TempDir dir;
  testing::Buffer b = testing::AceArchive({{.name = "good.txt", .data = "fine bytes"},
                                           {.name = "bad.txt", .data = "damaged bytes"},
                                           {.name = "locked.txt", .data = "secret", .flags = 0x4000}});
  const std::string damaged = "damaged bytes";
  auto at = std::search(b.begin(), b.end(), damaged.begin(), damaged.end());
  ASSERT_NE(at, b.end());
  *at = 'D';
  testing::WriteFile(dir / "a.ace", std::string(b.begin(), b.end()));
  bool asked = false;
  testing::ExtractResult r = RunExtractor(Ace(), dir / "a.ace", dir / "out", [&](TUnBase& x) {
    x.OnGetPassword = [&](TComponent&, const std::string&, std::string&, bool&) { asked = true; };
  });
  EXPECT_FALSE(asked);
  EXPECT_EQ(r.done, 1) << r.Codes();
  EXPECT_EQ(r.failed, 2);
  EXPECT_TRUE(r.Reported(kMsgUnsupportedMethod));
  EXPECT_EQ(ContentsOf(dir / "out"), (std::map<std::string, std::string>{{"good.txt", "fine bytes"}}));
}

}  // namespace
}  // namespace orvix
