// Writing cabinets through libgcab: what cabextract and our own extractor read back, the
// methods no writer here has, and an existing cabinet that is never replaced by a poorer one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/formats/cab/cab_format.h"
#include "engine/formats/cab/cab_writer.h"
#include "tests/support/extract_run.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::ContentsOf;
using testing::RunShell;
using testing::TempDir;
using testing::WriteFile;

const TFormatTable& Cab() {
  static const TFormatTable table({&cab::kCabFormat});
  return table;
}

bool HaveTool(const std::string& tool) {
  return RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

struct Writer {
  explicit Writer(const std::string& archive) : cab(Cab()) {
    cab.SetArchiveFile(archive);
    cab.SetDeleteOptions(doFinal);
    cab.OnError = [this](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
      codes.push_back(code);
    };
  }
  cab::TMakeCab cab;
  std::vector<int> codes;
};

class CabWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_ / "src";
    std::filesystem::create_directories(src_ + "/sub/deep");
    std::string text;
    for (int i = 0; i < 20000; ++i) text += std::to_string(i) + " cabinets keep files in folders\n";
    WriteFile(src_ + "/text.txt", text);
    WriteFile(src_ + "/empty", "");
    WriteFile(src_ + "/sub/deep/grüße.txt", "non-ASCII name\n");
    ASSERT_EQ(RunShell("head -c 200000 /dev/urandom > random.bin", src_).status, 0);
  }

  TempDir dir_;
  std::string src_;
};

TEST_F(CabWriter, CabinetsOfBothMethodsReadBackExactly) {
  for (TCompressMethod method : {cmStore, cmMsZip}) {
    const std::string archive = dir_ / (method == cmStore ? "stored.cab" : "mszip.cab");
    Writer w(archive);
    w.cab.SetCompressMethod(method);
    w.cab.FileSpec() = {src_ + "/*"};
    EXPECT_EQ(w.cab.Compress(), 4) << method;
    EXPECT_TRUE(w.codes.empty());

    const std::string out = dir_ / (archive + ".out");
    testing::ExtractResult r = testing::RunExtractor(Cab(), archive, out);
    EXPECT_TRUE(r.reports.empty()) << r.Codes();
    EXPECT_EQ(ContentsOf(out), ContentsOf(src_)) << method;

    if (HaveTool("cabextract")) {
      EXPECT_EQ(RunShell("cabextract -q -t '" + archive + "' >/dev/null").status, 0) << method;
      const std::string peer = dir_ / (archive + ".peer");
      ASSERT_EQ(RunShell("mkdir -p '" + peer + "' && cd '" + peer + "' && cabextract -q '" + archive + "' >/dev/null")
                    .status,
                0);
      EXPECT_EQ(ContentsOf(peer), ContentsOf(src_)) << method;
    }
  }
}

// LZX and Quantum have no writer here, and cabinets no encryption.
TEST_F(CabWriter, WhatNoCabinetWriterHereMakesIsRefusedNotReplaced) {
  for (TCompressMethod method : {cmLzx, cmQuantum, cmMsZip}) {
    Writer w(dir_ / "new.cab");
    w.cab.SetCompressMethod(method);
    if (method == cmMsZip) w.cab.SetPassword("secret");
    w.cab.FileSpec() = {src_ + "/*"};
    EXPECT_EQ(w.cab.Compress(), 0);
    EXPECT_EQ(w.codes, std::vector<int>{kMsgUnsupportedMethod});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.cab"));
  }
}

// Adding to, refreshing or moving into an existing cabinet would lose its entries.
TEST_F(CabWriter, AnExistingCabinetIsLeftAsItWas) {
  const std::string archive = dir_ / "old.cab";
  {
    Writer w(archive);
    w.cab.FileSpec() = {src_ + "/text.txt"};
    ASSERT_EQ(w.cab.Compress(), 1);
  }
  const std::vector<uint8_t> before = testing::ReadFileBytes(archive);
  for (TSwitch sw : {swAdd, swRefresh, swMove, swDelete}) {
    Writer w(archive);
    w.cab.SetSwitch(sw);
    w.cab.FileSpec() = {src_ + "/*"};
    EXPECT_EQ(w.cab.Compress(), 0) << sw;
    EXPECT_EQ(w.codes, std::vector<int>{kMsgInvalidArchiveType}) << sw;
    EXPECT_EQ(testing::ReadFileBytes(archive), before) << sw;
    EXPECT_TRUE(std::filesystem::exists(src_ + "/text.txt"));
  }
}

TEST_F(CabWriter, AMoveDeletesSourcesOnlyOnceTheCabinetHoldsThem) {
  const std::string archive = dir_ / "moved.cab";
  const auto source = ContentsOf(src_);
  Writer w(archive);
  w.cab.SetSwitch(swMove);
  w.cab.FileSpec() = {src_ + "/*"};
  EXPECT_EQ(w.cab.Compress(), 4);
  EXPECT_TRUE(w.codes.empty());
  EXPECT_EQ(w.cab.KeptSourceCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(src_ + "/text.txt"));
  testing::RunExtractor(Cab(), archive, dir_ / "out");
  EXPECT_EQ(ContentsOf(dir_ / "out"), source);
}

TEST(CabWriterSettings, LevelsAreKeptWithinTheirRanges) {
  cab::TMakeCab cab(Cab());
  struct Case {
    int set, lzx, quantum_level, quantum_memory;
  } cases[] = {{30, 21, 7, 21}, {5, 15, 5, 10}, {0, 15, 1, 10}, {16, 16, 7, 16}};
  for (const Case& c : cases) {
    cab.SetLzxLevel(c.set);
    cab.SetQuantumLevel(c.set);
    cab.SetQuantumMemory(c.set);
    EXPECT_EQ(cab.LzxLevel(), c.lzx) << c.set;
    EXPECT_EQ(cab.QuantumLevel(), c.quantum_level) << c.set;
    EXPECT_EQ(cab.QuantumMemory(), c.quantum_memory) << c.set;
  }
}

}  // namespace
}  // namespace orvix
