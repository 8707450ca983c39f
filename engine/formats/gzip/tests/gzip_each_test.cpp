// TGZip's one gzip file per input: how outputs are named, inputs that would share an output
// are refused, gzip agrees with what is written (name and time in the header), and a moved
// source goes only once its output is in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/messages.h"
#include "engine/formats/gzip/gzip_format.h"
#include "engine/formats/gzip/gzip_output_names.h"
#include "engine/formats/gzip/gzip_writer.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using gzip::TGZipExt;
using testing::RunShell;
using testing::TempDir;
using testing::WriteFile;

TEST(GZipEach, OutputNames) {
  struct Case {
    const char* input;
    const char* out_dir;
    TGZipExt rule;
    const char* output;
  };
  const Case cases[] = {
      {"/a/report.txt", "/o", gzip::exAppendGZ, "/o/report.txt.gz"},
      {"/a/report.txt", "/o", gzip::exReplaceExt, "/o/report.gz"},
      {"/a/report.txt", "/o", gzip::exUnderScore, "/o/report.tx_"},
      {"/a/report.txt", "/o", gzip::exNone, "/o/report.txt"},
      {"/a/report.txt", "/a", gzip::exNone, "/a/report.txt.gz"},  // never the input itself
      {"/a/README", "/o", gzip::exReplaceExt, "/o/README.gz"},
      {"/a/README", "/o", gzip::exNone, "/o/README.gz"},
      {"/a/x.tar", "/", gzip::exAppendGZ, "/x.tar.gz"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gzip::GzipOutputPath(c.input, c.out_dir, c.rule, ".gz"), c.output)
        << c.input << " " << int(c.rule);
}

TEST(GZipEach, ClashesAreMarkedOnEveryInputInvolved) {
  const std::vector<std::string> inputs = {"/a/report.txt", "/a/report.md", "/b/report.txt", "/a/other"};
  // Appending: the two report.txt of different folders meet in one output folder.
  auto plan = gzip::PlanGzipOutputs(inputs, "/o", gzip::exAppendGZ, ".gz");
  EXPECT_EQ(plan[0].clash, "/b/report.txt");
  EXPECT_EQ(plan[1].clash, "");
  EXPECT_EQ(plan[2].clash, "/a/report.txt");
  // Replacing the extension: report.txt and report.md become report.gz too.
  plan = gzip::PlanGzipOutputs(inputs, "/o", gzip::exReplaceExt, ".gz");
  EXPECT_EQ(std::count_if(plan.begin(), plan.end(), [](const auto& p) { return !p.clash.empty(); }), 3);
  EXPECT_EQ(plan[3].clash, "");
  // An output that would overwrite another input.
  plan = gzip::PlanGzipOutputs({"/a/x", "/a/x.gz"}, "/a", gzip::exAppendGZ, ".gz");
  EXPECT_EQ(plan[0].clash, "/a/x.gz");
  EXPECT_EQ(plan[1].clash, "");
}

struct EachRun {
  std::vector<int> errors;
  int written = 0;
  int failed = 0;
  int kept = 0;
};

EachRun GzipEach(const std::vector<std::string>& masks, const std::string& out_dir, TGZipExt rule,
                 TSwitch operation = swAdd, bool confirm = false) {
  static const TFormatTable table({&gzip::kGZipFormat});
  gzip::TGZip w(table);
  EachRun run;
  w.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    run.errors.push_back(code);
  };
  w.OnFileExists = [](TComponent&, const std::string&, TDateTime, TOverwriteMode& mode) { mode = omSkip; };
  w.SetConfirmOverwrites(confirm);
  w.SetSwitch(operation);
  w.SetDeleteOptions(doFinal);
  w.SetExtension(rule);
  w.SetOutputDir(out_dir);
  w.SetFileSpec(masks);
  run.written = w.CompressEach();
  run.failed = w.EachFailedCount();
  run.kept = w.EachKeptSourceCount();
  return run;
}

TEST(GZipEach, GzipAgreesAndClashingInputsAreRefused) {
  if (RunShell("command -v gzip > /dev/null").status != 0) GTEST_SKIP() << "gzip missing";
  TempDir dir;
  ASSERT_EQ(
      RunShell("mkdir in out && seq 1 40000 > in/report.txt && head -c 100000 /dev/urandom > in/report.md && "
               "echo data > in/notes.csv && touch -d @1234567890 in/report.txt in/notes.csv",
               dir.path())
          .status,
      0);
  // Replacing the extensions, report.txt and report.md would both become report.gz: neither is
  // written, and notes.csv still is.
  EachRun run = GzipEach({dir / "in/*"}, dir / "out", gzip::exReplaceExt);
  EXPECT_EQ(run.written, 1);
  EXPECT_EQ(run.failed, 2);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), kMsgSameInputOutput), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "out/report.gz"));
  EXPECT_TRUE(std::filesystem::exists(dir / "out/notes.gz"));

  // By default each keeps its name and gets ".gz", as gzip does.
  run = GzipEach({dir / "in/*"}, dir / "out", gzip::exAppendGZ);
  EXPECT_EQ(run.written, 3);
  EXPECT_TRUE(run.errors.empty());
  for (const char* name : {"report.txt", "report.md", "notes.csv"}) {
    const std::string gz = dir / ("out/" + std::string(name) + ".gz");
    EXPECT_EQ(RunShell("gzip -t '" + gz + "' 2>&1").out, "") << name;
    EXPECT_EQ(RunShell("gzip -dc '" + gz + "' | cmp - in/" + name, dir.path()).status, 0) << name;
  }
  // The stored name and time: gzip -N restores both.
  EXPECT_EQ(
      RunShell(
          "mkdir n && cp out/report.txt.gz n/z.gz && cd n && gzip -dN z.gz && ls && stat -c %Y report.txt",
          dir.path())
          .out,
      "report.txt\n1234567890\n");
  // The output file itself carries its input's date too.
  EXPECT_EQ(RunShell("stat -c %Y out/report.txt.gz", dir.path()).out, "1234567890\n");
}

TEST(GZipEach, ExistingOutputsAreAskedAboutOrReplacedWhole) {
  TempDir dir;
  WriteFile(dir / "a.txt", "new contents\n");
  WriteFile(dir / "a.txt.gz", "old output");
  // Asked, and skipped.
  EachRun run = GzipEach({dir / "a.txt"}, dir.path().string(), gzip::exAppendGZ, swAdd, true);
  EXPECT_EQ(run.written, 0);
  EXPECT_EQ(testing::ReadFileBytes(dir / "a.txt.gz").size(), 10u);
  // Not asked: replaced by the commit.
  run = GzipEach({dir / "a.txt"}, dir.path().string(), gzip::exAppendGZ);
  EXPECT_EQ(run.written, 1);
  EXPECT_TRUE(run.errors.empty());
  if (RunShell("command -v gzip > /dev/null").status == 0) {
    EXPECT_EQ(RunShell("gzip -dc a.txt.gz", dir.path()).out, "new contents\n");
  }
}

TEST(GZipEach, MovedSourceGoesOnlyAfterItsOutputIsInPlace) {
  TempDir dir;
  ASSERT_EQ(RunShell("mkdir in out blocked && seq 1 1000 > in/a.txt && cp in/a.txt a.copy && seq 1 10 > "
                     "in/b.txt && mkdir out/b.txt.gz",
                     dir.path())
                .status,
            0);
  // b.txt's output cannot be made (a folder has its name): b.txt stays; a.txt goes.
  EachRun run = GzipEach({dir / "in/*"}, dir / "out", gzip::exAppendGZ, swMove);
  EXPECT_EQ(run.written, 1);
  EXPECT_EQ(run.failed, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "in/a.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "in/b.txt"));
  if (RunShell("command -v gzip > /dev/null").status == 0) {
    EXPECT_EQ(RunShell("gzip -dc out/a.txt.gz | cmp - a.copy", dir.path()).status, 0);
  }

  // An output folder that cannot be written to; root may write anywhere but in /proc.
  const bool root = ::geteuid() == 0;
  const std::string blocked = root ? "/proc" : dir / "blocked";
  if (root && !std::filesystem::is_directory("/proc/self")) GTEST_SKIP() << "no /proc";
  if (!root) {
    ASSERT_EQ(RunShell("chmod 0555 blocked", dir.path()).status, 0);
  }
  run = GzipEach({dir / "in/b.txt"}, blocked, gzip::exAppendGZ, swMove);
  if (!root) RunShell("chmod 0755 blocked", dir.path());
  EXPECT_EQ(run.written, 0);
  EXPECT_EQ(run.failed, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "in/b.txt"));
  EXPECT_FALSE(std::filesystem::exists(blocked + "/b.txt.gz"));
}

}  // namespace
}  // namespace orvix
