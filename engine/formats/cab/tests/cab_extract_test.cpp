// Extracting and testing cabinets through libmspack: cabinets made by gcab, the corpus samples
// against cabextract, sets of cabinets, a cabinet inside a program, and damaged cabinets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/formats/cab/cab_format.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/extract_run.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::ContentsOf;
using testing::RunExtractor;
using testing::RunShell;
using testing::TempDir;

const TFormatTable& Cab() {
  static const TFormatTable table({&cab::kCabFormat});
  return table;
}

std::string Corpus(const std::string& name) {
  return std::string(ORVIX_CORPUS_DIR) + "/cab/" + name;
}

// A cabinet of one stored folder in one data block, its checksum given (0: not checked).
testing::Buffer StoredCabinet(const std::vector<std::pair<std::string, std::string>>& files, uint32_t checksum = 0) {
  testing::Buffer table, data;
  for (const auto& [name, bytes] : files) {
    testing::AppendLe32(table, static_cast<uint32_t>(bytes.size()));
    testing::AppendLe32(table, static_cast<uint32_t>(data.size()));
    testing::AppendLe16(table, 0);       // folder
    testing::AppendLe16(table, 0x5A21);  // 2025-01-01
    testing::AppendLe16(table, 0x6000);  // 12:00
    testing::AppendLe16(table, 0x20);
    testing::Append(table, name);
    table.push_back(0);
    testing::Append(data, bytes);
  }
  const uint32_t data_at = static_cast<uint32_t>(36 + 8 + table.size());
  testing::Buffer b;
  testing::Append(b, std::string("MSCF"));
  testing::AppendLe32(b, 0);
  testing::AppendLe32(b, static_cast<uint32_t>(data_at + 8 + data.size()));
  testing::AppendLe32(b, 0);
  testing::AppendLe32(b, 36 + 8);
  testing::AppendLe32(b, 0);
  b.push_back(3);
  b.push_back(1);
  testing::AppendLe16(b, 1);
  testing::AppendLe16(b, static_cast<uint16_t>(files.size()));
  testing::AppendLe16(b, 0);
  testing::AppendLe16(b, 0x1234);
  testing::AppendLe16(b, 0);
  testing::AppendLe32(b, data_at);
  testing::AppendLe16(b, 1);
  testing::AppendLe16(b, 0);  // stored
  testing::Append(b, table);
  testing::AppendLe32(b, checksum);
  testing::AppendLe16(b, static_cast<uint16_t>(data.size()));
  testing::AppendLe16(b, static_cast<uint16_t>(data.size()));
  testing::Append(b, data);
  return b;
}

bool HaveTool(const std::string& tool) {
  return RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

TEST(CabExtract, CabinetsMadeByGcabExtractByteExactAndTestClean) {
  if (!HaveTool("gcab")) GTEST_SKIP() << "gcab is not installed";
  TempDir dir;
  ASSERT_EQ(RunShell("mkdir -p src/sub/deep && cd src && seq 1 40000 > text.txt && head -c 300000 /dev/urandom > "
                     "random.bin && : > empty && printf 'deep\\n' > sub/deep/n.txt && "
                     "gcab -c ../plain.cab text.txt random.bin empty sub/deep/n.txt && "
                     "gcab -c -z ../zipped.cab text.txt random.bin empty sub/deep/n.txt",
                     dir.path())
                .status,
            0);
  const auto source = ContentsOf(dir.path() / "src");
  for (const char* cab : {"plain.cab", "zipped.cab"}) {
    const std::string out = dir / (std::string(cab) + ".out");
    testing::ExtractResult r = RunExtractor(Cab(), dir / cab, out);
    EXPECT_EQ(r.type, atCab);
    EXPECT_TRUE(r.reports.empty()) << cab << ": " << r.Codes();
    EXPECT_EQ(r.done, 4) << cab;
    EXPECT_EQ(ContentsOf(out), source) << cab;

    testing::ExtractResult t = RunExtractor(Cab(), dir / cab, "");
    EXPECT_EQ(t.done, 4) << cab;
    EXPECT_EQ(t.failed, 0) << cab << ": " << t.Codes();
  }
}

// Every file cabextract takes from the sample, with the same bytes; cabextract reads names as
// raw bytes, so the legacy code page sample compares its contents only.
TEST(CabExtract, CorpusSamplesMatchCabextract) {
  if (!HaveTool("cabextract")) GTEST_SKIP() << "cabextract is not installed";
  for (const char* file :
       {"macpacker_defaultArchive.cab", "patool_t.cab", "test_fuzz.cab", "test_read_format_cab_1.cab",
        "test_read_format_cab_2.cab", "test_read_format_cab_3.cab", "test_read_format_cab_filename_cp932.cab",
        "test_read_format_cab_lzx_16bit.cab", "test_read_format_cab_lzx_e8.cab",
        "test_read_format_cab_lzx_literal_control.cab"}) {
    TempDir dir;
    ASSERT_EQ(RunShell("mkdir peer && cd peer && cabextract -q '" + Corpus(file) + "' >/dev/null", dir.path()).status, 0)
        << file;
    testing::ExtractResult r = RunExtractor(Cab(), Corpus(file), dir / "ours");
    EXPECT_TRUE(r.reports.empty()) << file << ": " << r.Codes();
    const auto peer = ContentsOf(dir.path() / "peer");
    const auto ours = ContentsOf(dir.path() / "ours");
    if (std::string(file).find("cp932") == std::string::npos) {
      EXPECT_EQ(ours, peer) << file;
    } else {
      auto contents = [](const std::map<std::string, std::string>& m) {
        std::vector<std::string> v;
        for (const auto& [name, bytes] : m)
          if (name.back() != '/') v.push_back(bytes);
        std::sort(v.begin(), v.end());
        return v;
      };
      EXPECT_EQ(contents(ours), contents(peer)) << file;
    }
    if (ours.count("zero") && std::string(file).find("format_cab") != std::string::npos) {
      EXPECT_EQ(ours.at("zero"), std::string(33000, '\0')) << file;
    }
  }
}

TEST(CabExtract, ASetOfCabinetsIsJoinedFromEitherEnd) {
  for (const char* start : {"test_read_format_cab_multi.p1.cab", "test_read_format_cab_multi.p2.cab"}) {
    TempDir dir;
    testing::ExtractResult r = RunExtractor(Cab(), Corpus(start), dir / "out");
    EXPECT_TRUE(r.reports.empty()) << start << ": " << r.Codes();
    EXPECT_EQ(r.volumes_asked.size(), 1u) << start;
    const auto out = ContentsOf(dir.path() / "out");
    ASSERT_EQ(out.count("ones"), 1u) << start;
    EXPECT_EQ(out.at("ones").size(), 512u);
    EXPECT_EQ(out.at("ones"), std::string(512, '\x01'));
  }
}

TEST(CabExtract, AFileBegunInAMissingCabinetIsReportedNotGuessed) {
  TempDir dir;
  testing::ExtractResult r = RunExtractor(Cab(), Corpus("test_read_format_cab_multi.p2.cab"), dir / "out",
                                          [](TUnBase& x) { x.OnNextVolume = nullptr; });
  EXPECT_TRUE(r.Reported(kMsgFirstCabinetRequired)) << r.Codes();
  EXPECT_EQ(r.done, 0);
  EXPECT_TRUE(ContentsOf(dir.path() / "out").empty());

  testing::ExtractResult from_first =
      RunExtractor(Cab(), Corpus("test_read_format_cab_multi.p1.cab"), dir / "out1",
                   [](TUnBase& x) { x.OnNextVolume = nullptr; });
  EXPECT_TRUE(from_first.Reported(kMsgBrokenVolumeChain)) << from_first.Codes();
  EXPECT_EQ(from_first.done, 0);
  EXPECT_FALSE(ContentsOf(dir.path() / "out1").count("ones"));
}

TEST(CabExtract, ACabinetInsideAProgramExtracts) {
  TempDir dir;
  testing::Buffer exe(40000, 0x90);
  exe[0] = 'M', exe[1] = 'Z';
  const testing::Buffer cab = StoredCabinet({{"a.txt", "hello"}, {"b\\c.txt", "inside a program"}});
  std::copy(cab.begin(), cab.end(), exe.begin() + 20000);
  testing::WriteFile(dir / "setup.exe", std::string(exe.begin(), exe.end()));
  testing::ExtractResult r = RunExtractor(Cab(), dir / "setup.exe", dir / "out");
  EXPECT_EQ(r.type, atCabExe);
  EXPECT_TRUE(r.reports.empty()) << r.Codes();
  const std::map<std::string, std::string> expected{{"a.txt", "hello"}, {"b/", ""}, {"b/c.txt", "inside a program"}};
  EXPECT_EQ(ContentsOf(dir.path() / "out"), expected);
}

// Damaged data is reported per file and leaves no file behind; a size the data cannot fill
// (11 MB claimed) is not a problem either.
TEST(CabExtract, DamagedCabinetsFailCleanly) {
  for (const char* file : {"test_read_format_cab_lzx_invalid_history.cab", "test_read_format_cab_lzx_oob.cab",
                           "test_read_format_cab_skip_malformed.cab"}) {
    TempDir dir;
    testing::ExtractResult r = RunExtractor(Cab(), Corpus(file), dir / "out");
    EXPECT_FALSE(r.reports.empty()) << file;
    EXPECT_EQ(r.done, 0) << file;
    for (const auto& [name, bytes] : ContentsOf(dir.path() / "out")) EXPECT_EQ(name.back(), '/') << file << " " << name;
  }
}

TEST(CabExtract, ABadDataBlockChecksumFailsTheFile) {
  TempDir dir;
  const testing::Buffer unchecked = StoredCabinet({{"a.txt", "checked data"}});
  const testing::Buffer bad = StoredCabinet({{"a.txt", "checked data"}}, 0x12345678);
  testing::WriteFile(dir / "unchecked.cab", std::string(unchecked.begin(), unchecked.end()));
  testing::WriteFile(dir / "bad.cab", std::string(bad.begin(), bad.end()));
  EXPECT_EQ(RunExtractor(Cab(), dir / "unchecked.cab", "").done, 1) << "a zero checksum is not checked";
  testing::ExtractResult r = RunExtractor(Cab(), dir / "bad.cab", "");
  EXPECT_EQ(r.failed, 1) << r.Codes();
  EXPECT_TRUE(r.Reported(kMsgCrcFailed)) << r.Codes();
  EXPECT_EQ(r.done, 0);
}

}  // namespace
}  // namespace orvix
