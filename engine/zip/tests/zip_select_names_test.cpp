// Entries a person picked are taken by their exact stored names: a name holding "*" or "?" is
// no mask, and case counts, both when extracting and when deleting.
#include <gtest/gtest.h>

#include <filesystem>
#include <ranges>
#include <set>
#include <string>
#include <vector>

#include "engine/zip/tests/zip_extractor_support.h"
#include "engine/zip/tests/zip_writer_support.h"

namespace orvix::zip::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNames = {"Report*.txt", "Report-final.txt", "readme", "README", "a?.log", "ab.log"};

class SelectNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string src = dir_ / "src";
    fs::create_directories(src);
    for (const auto& name : kNames) WriteFile(src + "/" + name, "data of " + name);
    RecordingZip zip(archive_);
    zip->SetFileSpec({src + "/*"});
    ASSERT_EQ(zip->Compress(), static_cast<int>(kNames.size()));
  }

  std::set<std::string> Stored() {
    std::set<std::string> names;
    for (const auto& line : RunShell("zipinfo -1 '" + archive_ + "'").out | std::views::split('\n'))
      if (!line.empty()) names.emplace(line.begin(), line.end());
    return names;
  }

  TempDir dir_;
  std::string archive_ = dir_ / "a.zip";
};

TEST_F(SelectNames, DeleteTakesExactlyTheNamedEntries) {
  RecordingZip zip(archive_);
  zip->SetSwitch(swDelete);
  zip->SetSelectNames({"Report*.txt", "readme", "a?.log"});
  EXPECT_EQ(zip->Compress(), 3);
  EXPECT_TRUE(zip.codes.empty());
  EXPECT_EQ(Stored(), (std::set<std::string>{"Report-final.txt", "README", "ab.log"}));

  // A name no entry has deletes nothing (there is no "." to append, no case to fold).
  RecordingZip again(archive_);
  again->SetSwitch(swDelete);
  again->SetSelectNames({"readme.", "report-final.txt"});
  EXPECT_EQ(again->Compress(), 0);
  EXPECT_EQ(Stored(), (std::set<std::string>{"Report-final.txt", "README", "ab.log"}));
}

TEST_F(SelectNames, ExtractWritesExactlyTheNamedEntries) {
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const ExtractRun run = RunExtract(archive_, out.string(), [](TUnZip& unzip) {
    unzip.SetFileSpec({"*"});  // the exact names win over the masks
    unzip.SetSelectNames({"Report*.txt", "readme", "a?.log"});
  });
  EXPECT_EQ(run.done, 3) << run.Codes();
  EXPECT_EQ(TreeOf(out), (std::set<std::string>{"Report*.txt", "readme", "a?.log"}));
  EXPECT_EQ(ReadText(out / "readme"), "data of readme");
}

}  // namespace
}  // namespace orvix::zip::testing
