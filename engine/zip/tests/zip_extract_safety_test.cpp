// Hostile archives: nothing may land outside the extraction folder, nothing may be written
// through a link, and a failed entry never takes the place of the file that was there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/messages.h"
#include "engine/zip/tests/zip_extractor_support.h"
#include "tests/support/shell.h"
#include "tests/support/zip_builder.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using orvix::testing::ZipBuilder;
using namespace orvix::zip::testing;  // NOLINT

constexpr uint32_t kRegular = 0100644u << 16;
constexpr uint32_t kLink = 0120777u << 16;
constexpr uint32_t kFifo = 0010644u << 16;

uint32_t CrcOf(const std::string& s) { return Crc32(s.data(), s.size()); }

ZipBuilder::Entry File(std::string name, std::string data, uint32_t attributes = kRegular) {
  ZipBuilder::Entry e{std::move(name), std::move(data)};
  e.crc = CrcOf(e.data);
  e.external_attributes = attributes;
  return e;
}

ZipBuilder::Entry Link(std::string name, std::string target) { return File(std::move(name), std::move(target), kLink); }

ZipBuilder::Entry DosFile(std::string name, std::string data) {
  ZipBuilder::Entry e = File(std::move(name), std::move(data), 0x20);
  e.version_made_by = 0x0014;
  return e;
}

// size bytes of zeros as raw Deflate: about a thousandth of their size.
std::string DeflatedZeros(std::size_t size) {
  std::string zeros(size, '\0');
  std::string out(compressBound(static_cast<uLong>(size)), '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(zeros.data());
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct HostileCase {
  const char* what;
  std::vector<ZipBuilder::Entry> entries;
  std::set<std::string> tree;                     // the extraction folder afterwards
  std::map<std::string, std::string> contents;    // files in it and what they hold
  std::vector<int> codes;                         // reported on the way
  std::function<void(const fs::path& out)> before;
};

TEST(ZipExtractSafety, HostileArchivesLeaveNothingOutsideTheFolder) {
  const std::string bomb = DeflatedZeros(1'000'000);
  ZipBuilder::Entry bomb_entry{"bomb.bin", bomb};
  bomb_entry.method = 8;
  bomb_entry.crc = CrcOf(std::string(1'000'000, '\0'));
  bomb_entry.external_attributes = kRegular;
  ASSERT_LT(bomb.size(), 1'500u);  // about 1,000:1, and the header claims that small size

  const std::vector<HostileCase> cases = {
      {"dotdot", {File("../outside/evil", "x"), File("ok.txt", "ok")}, {"ok.txt"}, {{"ok.txt", "ok"}}, {25245}},
      {"dotdot inside a path", {File("a/../../outside/evil", "x")}, {}, {}, {25245}},
      {"absolute", {File("/outside/abs.txt", "abs")}, {"outside/", "outside/abs.txt"},
       {{"outside/abs.txt", "abs"}}, {}},
      {"drive prefix", {DosFile("C:\\data\\a.txt", "a")}, {"data/", "data/a.txt"}, {{"data/a.txt", "a"}}, {}},
      {"backslash from DOS", {DosFile("..\\outside\\evil", "x")}, {}, {}, {25245}},
      {"backslash from Unix", {File("..\\outside\\evil", "x")}, {}, {}, {25245}},
      {"symlink then file",
       {Link("lnk", "../outside"), File("lnk/evil", "x")},
       {"lnk/", "lnk/evil"}, {{"lnk/evil", "x"}}, {25245}},
      {"link inside, then a file through it",
       {Link("lnk", "sub"), File("sub/a", "a"), File("lnk/b", "b")},
       {"sub/", "sub/a", "lnk/", "lnk/b"}, {{"lnk/b", "b"}}, {25136}},
      {"links escaping",
       {Link("up", "../../etc"), Link("abs", "/etc/passwd"), Link("sneak", "d/../../x"), Link("good", "ok.txt"),
        File("ok.txt", "ok")},
       {"good@", "ok.txt"}, {{"ok.txt", "ok"}}, {25245}},
      {"directory entry that is a link",
       {Link("dl/", "../outside"), File("dl/x", "x")}, {"dl/", "dl/x"}, {{"dl/x", "x"}}, {}},
      {"duplicate names", {File("dup", "first"), File("dup", "second")}, {"dup"}, {{"dup", "second"}}, {}},
      {"bomb whose header lies about its size", {bomb_entry}, {}, {}, {25153}},
      {"fifo", {File("pipe", "", kFifo)}, {}, {}, {25327}},
      {"link already on the disk",
       {File("pre/evil", "x")}, {"pre@"}, {}, {25235},
       [](const fs::path& out) { fs::create_directory_symlink("../outside", out / "pre"); }},
  };

  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    orvix::testing::TempDir tmp;
    const fs::path out = tmp.path() / "out";
    fs::create_directories(out);
    fs::create_directories(tmp.path() / "outside");
    if (c.before) c.before(out);
    ZipBuilder builder;
    for (const ZipBuilder::Entry& e : c.entries) builder.AddEntry(e);
    const auto bytes = builder.Build();
    orvix::testing::WriteFile(tmp / "a.zip", std::string(bytes.begin(), bytes.end()));

    const ExtractRun run = RunExtract(tmp / "a.zip", out.string());
    EXPECT_TRUE(TreeOf(tmp.path() / "outside").empty());
    EXPECT_EQ(TreeOf(out), c.tree) << run.Codes();
    for (const auto& [name, text] : c.contents) EXPECT_EQ(ReadText(out / name), text) << name;
    for (int code : c.codes) EXPECT_TRUE(run.Reported(code)) << code << " in " << run.Codes();
    if (c.codes.empty()) {
      EXPECT_TRUE(run.reports.empty()) << run.Codes();
    }
  }
}

// A folder named by the user may itself be reached through a link; only links below it are refused.
TEST(ZipExtractSafety, ExtractionFolderMayBeALink) {
  orvix::testing::TempDir tmp;
  fs::create_directories(tmp.path() / "real");
  fs::create_directory_symlink(tmp.path() / "real", tmp.path() / "via");
  const auto bytes = ZipBuilder().AddEntry(File("a/b.txt", "b")).Build();
  orvix::testing::WriteFile(tmp / "a.zip", std::string(bytes.begin(), bytes.end()));
  const ExtractRun run = RunExtract(tmp / "a.zip", tmp / "via/new");
  EXPECT_EQ(run.done, 1) << run.Codes();
  EXPECT_EQ(ReadText(tmp.path() / "real/new/a/b.txt"), "b");
}

TEST(ZipExtractSafety, FailedEntryNeverReplacesTheExistingFile) {
  orvix::testing::TempDir tmp;
  const fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  orvix::testing::WriteFile((out / "a.txt").string(), "old");
  orvix::testing::WriteFile((out / "b.txt").string(), "old");
  ZipBuilder::Entry bad = File("a.txt", "new data");
  bad.crc ^= 1;
  ZipBuilder::Entry unsupported = File("b.txt", "xxxx");
  unsupported.method = 10;  // DCL implode: decoded by nobody
  const auto bytes = ZipBuilder().AddEntry(bad).AddEntry(unsupported).AddEntry(File("c.txt", "c")).Build();
  orvix::testing::WriteFile(tmp / "a.zip", std::string(bytes.begin(), bytes.end()));

  const ExtractRun run = RunExtract(tmp / "a.zip", out.string());
  EXPECT_EQ(ReadText(out / "a.txt"), "old");
  EXPECT_EQ(ReadText(out / "b.txt"), "old");
  EXPECT_EQ(ReadText(out / "c.txt"), "c");
  EXPECT_EQ(TreeOf(out), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));  // no temporary file left
  EXPECT_EQ(run.done, 1);
  EXPECT_EQ(run.failed, 2);
  EXPECT_TRUE(run.Reported(kMsgUnsupportedMethod)) << run.Codes();
  ASSERT_EQ(run.ends.size(), 3u);
  EXPECT_FALSE(run.ends[0].second);
  EXPECT_FALSE(run.ends[1].second);
  EXPECT_TRUE(run.ends[2].second);
}

// Methods we do not decode yet, and strong encryption, are reported before any question.
TEST(ZipExtractSafety, UndecodedMethodsAreSkippedBeforeTheBeginStep) {
  orvix::testing::TempDir tmp;
  ZipBuilder::Entry ppmd = File("a.ppmd", "xx");
  ppmd.method = 98;
  ZipBuilder::Entry strong = File("b.enc", "xx");
  strong.flags = 0x41;
  const auto bytes = ZipBuilder().AddEntry(ppmd).AddEntry(strong).Build();
  orvix::testing::WriteFile(tmp / "a.zip", std::string(bytes.begin(), bytes.end()));
  int begins = 0, prompts = 0;
  const ExtractRun run = RunExtract(tmp / "a.zip", tmp / "out", [&](TUnZip& u) {
    u.OnBegin = [&](TComponent&, const std::string&, int, bool&) { ++begins; };
    u.OnGetPassword = [&](TComponent&, const std::string&, std::string&, bool&) { ++prompts; };
  });
  EXPECT_EQ(begins, 0);
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(run.failed, 2);
  EXPECT_TRUE(TreeOf(tmp.path() / "out").empty());
}

}  // namespace
}  // namespace orvix::zip
