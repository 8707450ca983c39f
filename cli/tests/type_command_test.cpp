// orvix-cli type against archives made by real tools.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/zip_builder.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;

const std::string kCli = ORVIX_CLI_PATH;

// path -> (member, offset) from the porcelain output.
std::map<std::string, std::pair<std::string, long long>> ParsePorcelain(const std::string& out) {
  std::map<std::string, std::pair<std::string, long long>> rows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    auto tab1 = line.find('\t');
    auto tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    rows[line.substr(0, tab1)] = {line.substr(tab1 + 1, tab2 - tab1 - 1), std::stoll(line.substr(tab2 + 1))};
  }
  return rows;
}

// A DOS executable image of `size` bytes whose header says where the loaded image ends, as a
// self-extractor stub has it.
std::string DosStub(std::size_t size) {
  std::string stub(size, '\x90');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[2] = static_cast<char>(size % 512);
  stub[3] = static_cast<char>((size % 512) >> 8);
  std::size_t pages = (size + 511) / 512;
  stub[4] = static_cast<char>(pages & 0xFF);
  stub[5] = static_cast<char>(pages >> 8);
  return stub;
}

TEST(TypeCommand, ArchivesMadeByPeerTools) {
  TempDir dir;
  testing::WriteFile(dir / "a.txt", "hello, archive\n");
  testing::WriteFile(dir / "notes.txt", "Plain words in a plain text file.\nPK is not a signature here.\n");
  testing::WriteFile(dir / "stub.bin", DosStub(1000));
  const char* setup =
      "set -e; seq 1 20000 > big.txt;"
      "/usr/bin/python3 -c \"import random; random.seed(7); open('random.bin','wb').write(random.randbytes(100000))\";"
      "zip -q info.zip a.txt big.txt;"
      "zip -q -e -P secret crypt.zip a.txt;"
      "7zz a -tzip -mm=Deflate64 d64.zip a.txt big.txt > /dev/null;"
      "(command -v jar > /dev/null && jar cf classes.jar a.txt || fastjar cf classes.jar a.txt);"
      "zip -q inner.zip a.txt; cat stub.bin inner.zip > sfx.exe; zip -q -A sfx.exe;"
      "zip -q -s 64k split.zip random.bin;"
      "jlha -a0 l0.lzh a.txt > /dev/null; jlha -a1 l1.lzh a.txt > /dev/null; jlha -a2 l2.lzh a.txt > "
      "/dev/null;"
      "arj a -y x.arj a.txt > /dev/null; arc a x.arc a.txt > /dev/null; gcab -c x.cab a.txt;"
      "tar --format=gnu -cf gnu.tar a.txt; tar --format=ustar -cf ustar.tar a.txt;"
      "gzip -c big.txt > big.txt.gz; compress -c big.txt > big.txt.Z;"
      "uuencode a.txt a.txt > a.uue; uuenview -x a.txt > a.xxe";
  ASSERT_EQ(RunShell(setup, dir.path()).status, 0);

  const std::pair<const char*, const char*> expected[] = {
      {"info.zip", "atZip"},   {"crypt.zip", "atZip"},   {"d64.zip", "atZip"},     {"classes.jar", "atJar"},
      {"sfx.exe", "atZipExe"}, {"split.z01", "atZipMV"}, {"split.zip", "atZipMV"}, {"l0.lzh", "atLha"},
      {"l1.lzh", "atLha"},     {"l2.lzh", "atLha"},      {"x.arj", "atArj"},       {"x.arc", "atArc"},
      {"x.cab", "atCab"},      {"gnu.tar", "atTar"},     {"ustar.tar", "atTar"},   {"big.txt.gz", "atGZip"},
      {"big.txt.Z", "atGZip"}, {"a.uue", "atUUE"},       {"a.xxe", "atUUE"},       {"notes.txt", "atNA"},
      {"random.bin", "atNA"},
  };
  std::string command = kCli + " type --porcelain";
  for (const auto& [file, member] : expected) command += std::string(" ") + file;
  testing::ShellResult r = RunShell(command, dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  auto rows = ParsePorcelain(r.out);
  for (const auto& [file, member] : expected) {
    ASSERT_TRUE(rows.count(file)) << file;
    EXPECT_EQ(rows[file].first, member) << file;
  }
  // The offset is where the archive starts, for every type: right behind the self-extractor's
  // stub, at 0 for everything else (once the central directory's position for a ZIP); -1 for
  // what is no archive.
  for (const auto& [file, member] : expected) {
    long long start = std::string_view(file) == "sfx.exe" ? 1000 : 0;
    if (std::string_view(member) == "atNA") start = -1;
    EXPECT_EQ(rows[file].second, start) << file;
  }
}

TEST(TypeCommand, HumanFormAndUnreadableFiles) {
  TempDir dir;
  ASSERT_EQ(RunShell("echo hi > a.txt && zip -q a.zip a.txt && mkdir folder", dir.path()).status, 0);
  testing::ShellResult r = RunShell(kCli + " type a.zip", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("a.zip: ZIP, archive starts at offset"), std::string::npos) << r.out;

  r = RunShell(kCli + " type --porcelain missing.zip folder a.zip 2>/dev/null", dir.path());
  EXPECT_EQ(r.status, 2);
  auto rows = ParsePorcelain(r.out);
  // An empty file and a device are readable, and simply not archives.
  testing::WriteFile(dir / "empty", "");
  r = RunShell(kCli + " type --porcelain empty /dev/null /dev/zero 2>/dev/null", dir.path());
  auto devices = ParsePorcelain(r.out);
  EXPECT_EQ(devices["empty"].first, "atNA");
  EXPECT_EQ(devices["/dev/null"].first, "atNA");
  EXPECT_EQ(devices["/dev/zero"].first, "atNA");
  EXPECT_EQ(rows["missing.zip"].first, "atNA");
  EXPECT_EQ(rows["folder"].first, "atNA");
  EXPECT_EQ(rows["a.zip"].first, "atZip");

  r = RunShell(kCli + " type missing.zip 2>&1 >/dev/null", dir.path());
  EXPECT_NE(r.out.find("File not found"), std::string::npos) << r.out;
  EXPECT_EQ(RunShell(kCli + " type --bogus a.zip 2>/dev/null", dir.path()).status, 2);
}

// For a ZIP the offset was once the central directory's position; it is where the archive
// starts, here right behind a stub whose size the archive's own offsets do not count.
TEST(TypeCommand, OffsetIsWhereTheArchiveStarts) {
  TempDir dir;
  const std::vector<uint8_t> zip = testing::ZipBuilder().Add("a.txt", "hello").Add("b.txt", "world").Build();
  testing::WriteFile(dir / "sfx.exe", DosStub(1000) + std::string(zip.begin(), zip.end()));
  testing::ShellResult r = RunShell(kCli + " type --porcelain sfx.exe", dir.path());
  EXPECT_EQ(r.out, "sfx.exe\tatZipExe\t1000\n");
  r = RunShell(kCli + " type sfx.exe", dir.path());
  EXPECT_EQ(r.out, "sfx.exe: ZIP SFX, archive starts at offset 1000\n");
}

// The last volume of a split set on a removable disk labelled "PKBACK#" is a spanned archive;
// on any other disk it is a multi-volume one.
TEST(TypeCommand, SpannedDisksNeedTheirLabel) {
  TempDir dir;
  const char* setup =
      "set -e; head -c 100000 /dev/urandom > r.bin; zip -q -s 64k set.zip r.bin;"
      "mkdir floppy usb; cp set.zip floppy/; cp set.zip usb/;"
      "printf 'label=PKBACK# 001\\n' > floppy/.orvix-drive; printf 'label=STICK\\n' > usb/.orvix-drive";
  ASSERT_EQ(RunShell(setup, dir.path()).status, 0);
  testing::ShellResult r =
      RunShell("ORVIX_SIMULATED_DRIVES=1 " + kCli + " type --porcelain floppy/set.zip usb/set.zip set.zip",
               dir.path());
  ASSERT_EQ(r.status, 0);
  auto rows = ParsePorcelain(r.out);
  EXPECT_EQ(rows["floppy/set.zip"].first, "atZipDS");
  EXPECT_EQ(rows["usb/set.zip"].first, "atZipMV");
  EXPECT_EQ(rows["set.zip"].first, "atZipMV");
}

// Detection reads bounded windows: a ZIP behind 5 GiB of sparse prefix is found (offsets past
// 4 GiB) without reading the prefix, and a sparse file of zeros is simply not an archive.
TEST(TypeCommand, HugeSparseFiles) {
  TempDir dir;
  const char* setup =
      "set -e; echo data > a.txt; zip -q inner.zip a.txt;"
      "truncate -s 5G zeros.bin;"
      "cp inner.zip behind.bin; truncate -s 5G prefix.bin; cat inner.zip >> prefix.bin;"
      "printf 'x' | dd of=prefix.bin bs=1 count=1 conv=notrunc status=none";
  ASSERT_EQ(RunShell(setup, dir.path()).status, 0);
  testing::ShellResult r = RunShell(kCli + " type --porcelain zeros.bin prefix.bin", dir.path());
  ASSERT_EQ(r.status, 0);
  auto rows = ParsePorcelain(r.out);
  EXPECT_EQ(rows["zeros.bin"].first, "atNA");
  EXPECT_EQ(rows["prefix.bin"].first, "atZip");
  EXPECT_EQ(rows["prefix.bin"].second, 5LL * 1024 * 1024 * 1024);
}

}  // namespace
}  // namespace orvix
