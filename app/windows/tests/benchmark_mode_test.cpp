// The window's benchmark mode (ORVIX_BENCHMARK_OPEN=1), run as the program itself on the
// offscreen platform: nobody is there to close a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/zip_builder.h"

namespace orvix::windows {
namespace {

using orvix::testing::RunShell;
using orvix::testing::TempDir;

// A damaged archive once left the run waiting forever on its error box. Every question now takes
// the answer a closed box gives, the message goes to stderr, and the time is still printed.
TEST(BenchmarkMode, ADamagedArchiveDoesNotWaitForABox) {
  TempDir dir;
  // Local headers only: the central directory and end record are cut off.
  const std::vector<uint8_t> cut =
      orvix::testing::ZipBuilder().Add("a.txt", "first").Add("b.txt", "second").WithoutDirectory().Build();
  orvix::testing::WriteFile(dir / "cut.zip", std::string(cut.begin(), cut.end()));
  orvix::testing::WriteFile(dir / "junk.zip", std::string(100, 'z'));

  const std::pair<const char*, const char*> cases[] = {
      {"cut.zip", "orvix: Header error : Missing or corrupted. - Do you want to continue ? [No]\n"},
      {"junk.zip", "orvix: Invalid archive format.\n"},
  };
  const std::string orvix = std::string(ORVIX_BINARY_DIR) + "/app/windows/orvix";
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    // The timeout ends a run that waits for a box (status 124); stderr is swapped onto the pipe.
    testing::ShellResult r = RunShell(
        "QT_QPA_PLATFORM=offscreen ORVIX_REGISTRY_DIR=registry ORVIX_BENCHMARK_OPEN=1 timeout 60 '" + orvix +
            "' " + file + " 3>&1 1>out.txt 2>&3",
        dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
    const std::vector<uint8_t> out = orvix::testing::ReadFileBytes(dir / "out.txt");
    EXPECT_NE(std::string(out.begin(), out.end()).find(", 0 rows\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvix::windows
