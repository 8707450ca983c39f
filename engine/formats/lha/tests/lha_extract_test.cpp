// TUnLha against real archives: the corpus samples of many archivers, archives jlha makes now,
// hostile samples, and small archives built here for the cases the others lack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/messages.h"
#include "engine/formats/lha/tests/lha_extract_support.h"
#include "tests/support/shell.h"

namespace orvix::lha {
namespace {

namespace fs = std::filesystem;
using namespace orvix::lha::testing;  // NOLINT
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;

bool HaveTool(const std::string& tool) { return RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0; }

// Every path of the tree with the size and CRC-32 of its bytes (folders and links without).
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const std::string& rel : TreeOf(root)) {
    if (rel.back() == '/' || rel.back() == '@') {
      out[rel] = "";
      continue;
    }
    const std::string bytes = ReadText(root / rel);
    out[rel] = std::to_string(bytes.size()) + ":" + std::to_string(Crc32(bytes.data(), bytes.size()));
  }
  return out;
}

TEST(LhaExtract, CorpusSamplesPassTheirCrc) {
  // Samples that cannot pass, and why: methods we do not decode (25326) are refused before any
  // output; LHARK writes its own scheme under -lh7- (lhasa fails it too); damaged samples.
  const std::map<std::string, int> expected_failures = {
      {"lhasa/pmarc124/pm1.pma", kMsgUnsupportedMethod},      {"lhasa/pmarc124/pm1_long.pma", kMsgUnsupportedMethod},
      {"lhasa/pmarc124/mtcd.pma", kMsgUnsupportedMethod},     {"lhasa/pmarc2/comment.pma", kMsgUnsupportedMethod},
      {"lhasa/pmarc2/long.pma", kMsgUnsupportedMethod},       {"lhasa/pmarc2/pm2.pma", kMsgUnsupportedMethod},
      {"lhasa/unlha32/lh2.lzh", kMsgUnsupportedMethod},       {"lhasa/unlha32/lh3.lzh", kMsgUnsupportedMethod},
      {"lhasa/unlha32/h2_lhx.lzh", kMsgUnsupportedMethod},    {"lhasa/unlha32/lhx_long.lzh", kMsgUnsupportedMethod},
      {"lhasa/lhark04d/lh7.lzh", kMsgCorruptInput},           {"lhasa/lhark04d/lh7_long.lzh", kMsgCorruptInput},
      {"lhasa/regression/truncated.lzh", kMsgBadFileHeader},  {"test_read_format_lha_oversize_header.lzh", kMsgBadFileHeader},
      {"lhasa/pmarc2/sfx.com", kMsgBadFileHeader},            {"lhasa/lhmelt_16536/sfx_winsfx_213.exe", kMsgBadFileHeader},
      {"lhasa/lhmelt_16536/sfx_winsfxm_250.exe", kMsgBadFileHeader},
      // Made with a zero CRC field for its second entry.
      {"test_read_format_lha_symlink_missing_target.lzh", 0},
  };
  const fs::path root = CorpusPath("lha");
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  int samples = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = e.path().lexically_relative(root).string();
    if (rel == "lhasa/morphos_lha_2717/h2_huge.lzh") continue;  // 4.4 GiB of zeros: the bench's size, not a test's
    SCOPED_TRACE(rel);
    ++samples;
    const ExtractRun r = RunExtract(e.path().string(), "");
    auto known = expected_failures.find(rel);
    if (known == expected_failures.end()) {
      EXPECT_EQ(r.failed, 0) << r.Codes();
      EXPECT_TRUE(r.reports.empty()) << r.Codes();
    } else if (known->second != 0) {
      EXPECT_TRUE(r.Reported(known->second)) << r.Codes();
    } else {
      EXPECT_EQ(r.failed, 1);
    }
  }
  EXPECT_GT(samples, 200);
}

TEST(LhaExtract, CorpusMethodsMatchLhasaByteForByte) {
  if (!HaveTool("lhasa")) GTEST_SKIP() << "lhasa is not installed";
  const char* samples[] = {
      "lhasa/lha_amiga_212/lh1.lzh",       "lhasa/lengths/lh1-2m.lzh",     "lhasa/lha_amiga_122/lh4_long.lzh",
      "lhasa/lha213/lh5_long.lzh",         "lhasa/lha_unix114i/h1_lh6.lzh", "lhasa/lhmelt_16536/h0_lh7.lzh",
      "lhasa/generated/lzs/long.lzs",      "lhasa/larc333/long.lzs",        "lhasa/larc333/initial.lzs",
      "lhasa/larc333/lz4.lzs",             "lhasa/pmarc2/pm0.pma",          "lhasa/lha_os2_208/h3_lh5.lzh",
      "lhasa/explzh_723/h2_subdir.lzh",    "cc_test-macos-l1.lha",   "lhasa/lh2_222/eas.lzh",
  };
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    const std::string path = CorpusPath(std::string("lha/") + sample);
    TempDir ours, theirs;
    ASSERT_EQ(RunShell("lhasa xq '" + path + "' >/dev/null 2>&1", theirs.path()).status, 0);
    const ExtractRun r = RunExtract(path, ours.path().string());
    EXPECT_EQ(r.failed, 0) << r.Codes();
    // lhasa shows names that are all upper case (DOS archivers') in lower case.
    auto lower = [](std::map<std::string, std::string> m) {
      std::map<std::string, std::string> out;
      for (auto& [k, v] : m) {
        std::string key = k;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out[key] = v;
      }
      return out;
    };
    EXPECT_EQ(lower(Contents(ours.path())), lower(Contents(theirs.path())));
  }
}

TEST(LhaExtract, JlhaArchivesAtEveryLevelAndMethod) {
  if (!HaveTool("jlha")) GTEST_SKIP() << "jlha is not installed";
  TempDir src;
  fs::create_directories(src.path() / "docs/sub");
  std::string text, binary;
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245 + 12345;
    binary.push_back(static_cast<char>(i % 3 == 0 ? x >> 24 : i % 7));
  }
  WriteFile(src / "a.txt", text);
  WriteFile(src / "docs/b.bin", binary);
  WriteFile(src / "docs/sub/c.txt", "hi\n");
  WriteFile(src / "docs/empty", "");
  TempDir archives;
  for (int level : {0, 1, 2}) {
    for (char method : {'5', '6', '7'}) {
      const std::string archive = archives / (std::string("t") + method + std::to_string(level) + ".lzh");
      SCOPED_TRACE(archive);
      ASSERT_EQ(RunShell("jlha a" + std::to_string(level) + "o" + method + "q '" + archive + "' a.txt docs >/dev/null 2>&1",
                         src.path())
                    .status,
                0);
      TempDir out;
      const ExtractRun r = RunExtract(archive, out.path().string());
      EXPECT_EQ(r.failed, 0) << r.Codes();
      EXPECT_EQ(Contents(out.path()), Contents(src.path()));
      const ExtractRun tested = RunExtract(archive, "");
      EXPECT_EQ(tested.failed, 0) << tested.Codes();
      EXPECT_EQ(tested.done, 4);
    }
  }
}

// An entry that claims the file it names stands outside the folder, or a link leads there: the
// folder's parent holds nothing but the folder afterwards.
TEST(LhaExtract, HostileSamplesWriteNothingOutsideTheFolder) {
  const char* samples[] = {"dotdot.lzh", "abspath.lzh", "symlink1.lzh", "symlink2.lzh", "symlink3.lzh", "badterm.lzh"};
  const bool absolute_existed = fs::exists("/tmp/absolute_path.txt");
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    TempDir parent;
    const fs::path out = parent.path() / "out";
    fs::create_directories(out);
    RunExtract(CorpusPath(std::string("lha/lhasa/regression/") + sample), out.string());
    EXPECT_EQ(TreeOf(parent.path()).count("out/"), 1u);
    for (const std::string& rel : TreeOf(parent.path())) EXPECT_EQ(rel.rfind("out", 0), 0u) << rel;
    for (const std::string& rel : TreeOf(out)) {
      if (rel.back() != '@') continue;
      const fs::path link = out / rel.substr(0, rel.size() - 1);
      const fs::path target = fs::weakly_canonical(link.parent_path() / fs::read_symlink(link));
      EXPECT_EQ(target.string().rfind(fs::canonical(out).string(), 0), 0u) << rel << " -> " << target;
    }
  }
  EXPECT_EQ(fs::exists("/tmp/absolute_path.txt"), absolute_existed);
}

TEST(LhaExtract, DirectoryEntriesAreMadeOnlyWhenAsked) {
  const std::string archive = CorpusPath("lha/lhasa/regression/dir.lzh");
  for (bool create : {false, true}) {
    SCOPED_TRACE(create);
    TempDir out;
    const ExtractRun r = RunExtract(archive, out.path().string(), [&](TUnLha& u) { u.SetCreateStoredDirs(create); });
    EXPECT_EQ(r.failed, 0) << r.Codes();
    EXPECT_TRUE(r.reports.empty()) << r.Codes();
    EXPECT_EQ(TreeOf(out.path()), create ? std::set<std::string>{"dir/"} : std::set<std::string>{});
  }
}

// A level-0 header and its data: size, checksum, method, sizes, DOS date, attribute, level,
// name, CRC-16.
std::string Level0Entry(const char* method, const std::string& name, const std::string& data, uint16_t crc) {
  std::string h(22, '\0');
  std::memcpy(h.data() + 2, method, 5);
  const auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  put32(7, static_cast<uint32_t>(data.size()));
  put32(11, static_cast<uint32_t>(data.size()));
  put32(15, 0x5A8C6000);  // 2025-04-12 12:00
  h[19] = 0x20;
  h[21] = static_cast<char>(name.size());
  h += name;
  h.push_back(static_cast<char>(crc & 0xFF));
  h.push_back(static_cast<char>(crc >> 8));
  h[0] = static_cast<char>(h.size() - 2);
  uint8_t sum = 0;
  for (std::size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(h[i]));
  h[1] = static_cast<char>(sum);
  return h + data;
}

// Methods we do not decode are refused before any file or question, and the next entry goes on.
TEST(LhaExtract, UnsupportedMethodsAreSkippedBeforeAnyOutput) {
  TempDir dir;
  const std::string hello = "hello";
  const uint16_t crc = Crc16Update(kCrc16Init, hello.data(), hello.size());
  std::string archive;
  for (const char* method : {"-lh2-", "-lh3-", "-lhx-", "-pm2-", "-lh9-"})
    archive += Level0Entry(method, std::string(method + 1, 3) + ".txt", "not decoded", 0);
  archive += Level0Entry("-lh0-", "b.txt", hello, crc) + std::string(1, '\0');
  WriteFile(dir / "mixed.lzh", archive);
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  WriteFile((out / "lh2.txt").string(), "old");  // no question about it, and it stays
  const ExtractRun r = RunExtract(dir / "mixed.lzh", out.string(), [](TUnLha& u) {
    u.SetConfirmOverwrites(true);
    u.OnFileExists = [](TComponent&, const std::string&, std::string&, TOverwriteMode&) { ADD_FAILURE(); };
  });
  EXPECT_EQ(r.failed, 5);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(std::count_if(r.reports.begin(), r.reports.end(), [](auto& p) { return p.second == kMsgUnsupportedMethod; }),
            5);
  EXPECT_EQ(TreeOf(out), (std::set<std::string>{"b.txt", "lh2.txt"}));
  EXPECT_EQ(ReadText(out / "lh2.txt"), "old");
  EXPECT_EQ(ReadText(out / "b.txt"), hello);
}

}  // namespace
}  // namespace orvix::lha
