// ZIP to every writable format and back keeps every file byte for byte. A
// format whose row has no writer (or no extractor to come back with) yet is skipped, naming
// what is missing, and runs as soon as its family gets one.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "engine/formats/format_list.h"
#include "engine/tools/arc2arc.h"
#include "engine/tools/tests/tools_support.h"
#include "tests/support/shell.h"

namespace orvix::tools {
namespace {

namespace fs = std::filesystem;
using testing::RunShell;
using testing::TempDir;
using namespace tools_testing;  // NOLINT

struct TargetCase {
  const char* what;
  TArcType type;
  bool gzip;
  const char* name;
};
// Names the case in test output (rather than its bytes).
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.what; }

constexpr TargetCase kTargets[] = {
    {"LHA", atLzh, false, "t.lzh"},       {"TAR.GZ", atTar, true, "t.tgz"}, {"CAB", atCab, false, "t.cab"},
    {"BlakHole", atBh, false, "t.bh"},    {"ZIP", atZip, false, "t.zip"},
};

class ConversionFormats : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ConversionFormats, ZipToTheFormatAndBackKeepsEveryFile) {
  const TargetCase& target = GetParam();
  const TFormatTable& formats = AllFormats();
  if (!TArc2Arc::Writable(formats, target.type))
    GTEST_SKIP() << "the format table has no " << target.what << " writer yet";
  if (target.gzip && !TArc2Arc::Writable(formats, atGZip)) GTEST_SKIP() << "the format table has no GZIP writer yet";
  if (!TArc2Arc::Extractable(formats, target.type))
    GTEST_SKIP() << "the format table has no " << target.what << " extractor yet";
  if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";

  TempDir tmp;
  MakeTree(tmp.path() / "src");
  ASSERT_EQ(RunShell("zip -qr ../source.zip .", tmp.path() / "src").status, 0);

  TArc2Arc there(formats);
  there.SetArchiveFile(tmp / "source.zip");
  there.SetNewArchive(tmp / target.name);
  there.SetOutArcType(target.type);
  there.SetGzipStep(target.gzip);
  const TConvertSummary out = there.Convert();
  ASSERT_TRUE(out.committed) << out.error;
  EXPECT_TRUE(out.integrity.NoErrors());
  EXPECT_TRUE(fs::exists(tmp / target.name));

  TArc2Arc back(formats);
  back.SetArchiveFile(tmp / target.name);
  back.SetNewArchive(tmp / "back.zip");
  const TConvertSummary in = back.Convert();
  ASSERT_TRUE(in.committed) << in.error;

  ASSERT_GT(ExtractAll(tmp / "back.zip", tmp.path() / "x"), 0);
  // Files byte for byte; folders only where the format stores them (a cabinet holds none).
  EXPECT_EQ(TreeOf(tmp.path() / "x", false), TreeOf(tmp.path() / "src", false));
}

INSTANTIATE_TEST_SUITE_P(Targets, ConversionFormats, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<TargetCase>& target) {
                           std::string name = target.param.what;
                           std::erase(name, '.');
                           return name;
                         });

}  // namespace
}  // namespace orvix::tools
