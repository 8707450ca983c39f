// A test run (nothing written) decodes plain entries ahead on a second thread where there is
// more than one core. Its verdicts, messages and counts must be those of the one-thread run that
// extraction to disk still takes, entry for entry and in archive order, damaged entries included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/file_source.h"
#include "engine/core/messages.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/tests/zip_extractor_support.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_item_data.h"
#include "engine/zip/zip_test_ahead.h"
#include "platform/file.h"
#include "tests/support/shell.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using namespace orvix::zip::testing;  // NOLINT

// Where each entry's data starts, by name, in local header order.
std::vector<std::pair<std::string, int64_t>> DataStarts(const std::string& archive) {
  platform::File file = platform::File::OpenRead(archive);
  const FileSource source(file);
  const ZipLocation where = FindEndOfCentral(source);
  ZipDirectoryWalker walker(source, where.result, true, where.sfx_prefix_size, EndRecordKind::kPlain);
  std::vector<std::pair<std::string, int64_t>> starts;
  ZipEntryRecord r;
  while (walker.Next(r))
    starts.emplace_back(r.name, ReadLocalEntry(source, r.local_header_position).data_start);
  return starts;
}

void FlipByte(const std::string& path, int64_t offset) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(offset);
  char c = 0;
  f.get(c);
  f.seekp(offset);
  f.put(static_cast<char>(~c));
}

// What a run said, with names as the entries' (extraction names its output paths).
ExtractRun Normalized(ExtractRun run, const std::string& prefix) {
  for (Report& r : run.reports)
    if (r.file.starts_with(prefix)) r.file.erase(0, prefix.size());
  for (auto& [name, pass] : run.ends)
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
  return run;
}

TEST(ZipTestAhead, ATestSaysWhatAOneThreadRunSaysEntryForEntry) {
  if (RunShell("command -v zip >/dev/null 2>&1").status != 0) GTEST_SKIP() << "zip is not installed";
  if (!ZipTestAhead::Useful()) GTEST_SKIP() << "one core: no second thread";
  TempDir tmp;
  fs::create_directories(tmp.path() / "src/sub");
  // Text (deflated) and random bytes (stored), large and small, and an empty file.
  ASSERT_EQ(RunShell("for i in 0 1 2 3 4 5 6 7; do seq 1 $((i * 20000 + 5)) > t$i.txt; "
                     "head -c $((i * 70000 + 3)) /dev/urandom > sub/r$i.bin; done; : > empty",
                     tmp.path() / "src")
                .status,
            0);
  const std::string archive = tmp / "a.zip";
  ASSERT_EQ(RunShell("zip -qr ../a.zip .", tmp.path() / "src").status, 0);
  // Damage: the first byte of a deflate stream, a byte deep inside another, and a stored byte.
  for (const auto& [name, start] : DataStarts(archive)) {
    if (name == "t2.txt") FlipByte(archive, start);
    if (name == "t6.txt") FlipByte(archive, start + 3000);
    if (name == "sub/r5.bin") FlipByte(archive, start + 100);
  }

  auto run = [&](TExtractOutput output) {
    ExtractRun result;
    TUnZip unzip(ZipOnlyTable());
    unzip.SetArchiveFile(archive);
    unzip.SetExtractDir(tmp / "out");
    unzip.FileSpec() = {"*"};
    unzip.OnError = [&](TComponent&, const std::string& file, const std::string&, const std::string&,
                        int code) {
      result.reports.push_back({file, code});
    };
    unzip.OnEnd = [&](TComponent&, const std::string& file, bool pass) {
      result.ends.emplace_back(file, pass);
    };
    result.processed = unzip.ExtractTo(output);
    result.done = unzip.DoneCount();
    result.failed = unzip.FailedCount();
    result.skipped = unzip.SkippedCount();
    return result;
  };
  const ExtractRun alone = Normalized(run(eoDisk), (tmp.path() / "out").string() + "/");
  const ExtractRun tested = run(eoNone);

  EXPECT_EQ(alone.failed, 3) << alone.Codes();
  EXPECT_EQ(tested.processed, alone.processed);
  EXPECT_EQ(tested.done, alone.done);
  EXPECT_EQ(tested.failed, alone.failed);
  EXPECT_EQ(tested.skipped, alone.skipped);
  EXPECT_EQ(tested.ends, alone.ends);
  EXPECT_EQ(tested.Codes(), alone.Codes());
}

}  // namespace
}  // namespace orvix::zip
