// orvix-cli l against archives made by real tools, with Python's zipfile as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/zip_builder.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;

const std::string kCli = ORVIX_CLI_PATH;

// Packed sizes count what encryption adds, as the archive stores them; our listing leaves it out:
// the 12-byte header of the traditional cipher, or ZIP AES's salt (8, 12 or 16 bytes by key
// strength), password check value (2) and MAC (10).
constexpr const char* kPackedShown = R"PY(
def PackedShown(i):
    overhead = 12 if i.flag_bits & 1 else 0
    x = i.extra
    while overhead and i.compress_type == 99 and len(x) >= 4:
        tag, size = int.from_bytes(x[0:2], "little"), int.from_bytes(x[2:4], "little")
        if tag == 0x9901 and size >= 7 and x[6:8] == b"AE" and x[8] in (1, 2, 3):
            overhead = 4 + 4 * x[8] + 2 + 10
            break
        x = x[4 + size:]
    return i.compress_size - (overhead if i.compress_size >= overhead else 0)
)PY";

// One line per entry: name, size, packed size, CRC (8 hex digits), as Python's zipfile reads them.
const std::string kOracle = std::string(kPackedShown) + R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        if i.is_dir():
            continue
        packed = PackedShown(i)
        print("%s\t%d\t%d\t%08X" % (i.filename, i.file_size, packed, i.CRC))
)PY";

std::string OurListing(const std::filesystem::path& dir, const std::string& archive, int* status = nullptr) {
  testing::ShellResult r = RunShell(kCli + " l --porcelain '" + archive + "'", dir);
  if (status) *status = r.status;
  // Keep name, size, packed size and CRC: columns 1, 2, 3 and 6.
  std::istringstream lines(r.out);
  std::string line, out;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    std::string col;
    while (std::getline(cols, col, '\t')) f.push_back(col);
    if (f.size() != 8) return "bad line: " + line;
    out += f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[5] + "\n";
  }
  return out;
}

// The corpus oracle's view of names: "\\" as "/", and any non-ASCII name as "<non-ascii>".
std::string ComparableNames(const std::string& listing) {
  std::istringstream lines(listing);
  std::string line, out;
  while (std::getline(lines, line)) {
    std::size_t tab = line.find('\t');
    std::string name = line.substr(0, tab);
    bool ascii = true;
    for (char& c : name) {
      if (c == '\\') c = '/';
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    out += (ascii ? name : "<non-ascii>") + line.substr(tab) + "\n";
  }
  return out;
}

std::string OracleListing(const std::filesystem::path& dir, const std::string& archive) {
  testing::WriteFile((dir / "oracle.py").string(), kOracle);
  return RunShell("/usr/bin/python3 oracle.py '" + archive + "'", dir).out;
}

TEST(ListCommand, ArchivesMadeByPeerTools) {
  TempDir dir;
  const char* setup =
      "set -e; mkdir -p src/deep; seq 1 30000 > src/numbers.txt; echo 'int main() {}' > src/deep/main.c;"
      "head -c 50000 /dev/urandom > src/noise.bin; : > src/empty;"
      "zip -q -r info.zip src; zip -q -0 -r stored.zip src; zip -q -r -P secret crypt.zip src;"
      "7zz a -tzip -mm=Deflate64 d64.zip src > /dev/null;"
      "7zz a -tzip -mem=ZipCrypto -psecret zc.zip src > /dev/null;"
      "/usr/bin/python3 -c \"import zipfile; z=zipfile.ZipFile('z64.zip','w',zipfile.ZIP_DEFLATED);"
      "[z.write(p, force_zip64=True) if False else z.write(p) for p in "
      "['src/numbers.txt','src/deep/main.c']];"
      "z.open('forced.txt','w',force_zip64=True).write(b'x'*1000); z.close()\";"
      "(command -v jar > /dev/null && jar cf app.jar src || fastjar cf app.jar src);"
      "head -c 3000 /dev/zero > stub.bin; printf 'MZ' | dd of=stub.bin conv=notrunc status=none;"
      "cat stub.bin info.zip > sfx.exe; zip -q -A sfx.exe";
  ASSERT_EQ(RunShell(setup, dir.path()).status, 0);
  for (const char* archive :
       {"info.zip", "stored.zip", "crypt.zip", "d64.zip", "zc.zip", "z64.zip", "app.jar", "sfx.exe"}) {
    int status = -1;
    std::string ours = OurListing(dir.path(), archive, &status);
    EXPECT_EQ(status, 0) << archive;
    EXPECT_EQ(ours, OracleListing(dir.path(), archive)) << archive;
  }
}

TEST(ListCommand, SplitSetListsFromItsLastVolume) {
  TempDir dir;
  ASSERT_EQ(RunShell("set -e; head -c 150000 /dev/urandom > r.bin; echo hi > a.txt;"
                     "zip -q -s 64k set.zip r.bin a.txt",
                     dir.path())
                .status,
            0);
  int status = -1;
  std::string ours = OurListing(dir.path(), "set.zip", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(ours.find("r.bin\t150000\t"), std::string::npos) << ours;
  EXPECT_NE(ours.find("a.txt\t3\t3\t"), std::string::npos) << ours;
}

TEST(ListCommand, HumanTableMasksAndErrors) {
  TempDir dir;
  ASSERT_EQ(RunShell("set -e; mkdir -p src/x; echo a > src/x/main.c; echo b > readme.txt; zip -q -r a.zip "
                     "src readme.txt",
                     dir.path())
                .status,
            0);
  testing::ShellResult r = RunShell(kCli + " l a.zip '*.c'", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("src/x/main.c"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("readme.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 entry"), std::string::npos) << r.out;

  r = RunShell(kCli + " l --porcelain --dirs a.zip", dir.path());
  EXPECT_NE(r.out.find("src/x/\t0\t0\t0\t\t00000000\t"), std::string::npos) << r.out;

  EXPECT_EQ(RunShell(kCli + " l missing.zip 2>/dev/null", dir.path()).status, 2);
  r = RunShell(kCli + " l readme.txt 2>&1", dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Unknown file type"), std::string::npos) << r.out;
}

// `l` said "Unknown file type" for a folder and left the system's reason out for a missing
// file; it now says what `type` says.
TEST(ListCommand, FolderAndMissingFileSayWhyLikeType) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const std::pair<const char*, const char*> cases[] = {
      {"folder", "folder: Error opening file (Is a directory)"},
      {"missing.zip", "missing.zip: File not found (No such file or directory)"},
  };
  for (const auto& [file, reason] : cases) {
    testing::ShellResult l = RunShell(kCli + " l " + file + " 2>&1", dir.path());
    testing::ShellResult type = RunShell(kCli + " type " + file + " 2>&1 >/dev/null", dir.path());
    EXPECT_EQ(l.status, 2) << file;
    EXPECT_EQ(l.out, type.out) << file;
    EXPECT_EQ(l.out, std::string("orvix-cli: ") + reason + "\n") << file;
  }
}

// A date-time of 0 (written by tools that have no time) or with month 13 is no date: it was once
// shown as 1980-01-01 00:01 or as a clamped guess. It is now an empty column.
TEST(ListCommand, UnknownDatesAreEmpty) {
  TempDir dir;
  constexpr uint32_t kMonth13 = (2020u - 1980) << 25 | 13u << 21 | 10u << 16 | 12u << 11;
  const std::vector<uint8_t> zip = testing::ZipBuilder()
                                       .AddDated("zero.txt", "a", 0)
                                       .AddDated("month13.txt", "b", kMonth13)
                                       .Add("dated.txt", "c")
                                       .Build();
  testing::WriteFile(dir / "d.zip", std::string(zip.begin(), zip.end()));

  testing::ShellResult r = RunShell(kCli + " l --porcelain d.zip", dir.path());
  EXPECT_EQ(r.status, 0);
  std::map<std::string, std::string> dates;  // name -> the date column
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream cols(line);
    std::string col;
    while (std::getline(cols, col, '\t')) f.push_back(col);
    ASSERT_EQ(f.size(), 8u) << line;
    dates[f[0]] = f[6];
  }
  EXPECT_EQ(dates, (std::map<std::string, std::string>{
                       {"zero.txt", ""}, {"month13.txt", ""}, {"dated.txt", "2025-01-01 00:00:00"}}));

  // The table keeps its columns: every name starts where the dated entry's does.
  r = RunShell(kCli + " l d.zip", dir.path());
  EXPECT_EQ(r.status, 0);
  std::map<std::string, std::size_t> name_at;
  std::istringstream table(r.out);
  while (std::getline(table, line)) {
    for (const std::string name : {"zero.txt", "month13.txt", "dated.txt"})
      if (line.ends_with(" " + name)) name_at[name] = line.size() - name.size();
  }
  ASSERT_EQ(name_at.size(), 3u) << r.out;
  EXPECT_EQ(name_at["zero.txt"], name_at["dated.txt"]) << r.out;
  EXPECT_EQ(name_at["month13.txt"], name_at["dated.txt"]) << r.out;
  EXPECT_EQ(r.out.find("1980-"), std::string::npos) << r.out;
}

// A literal backslash-x-0-9 and a real TAB once printed the same, and a right-to-left override
// made "evil\u202Etxt.exe" look like "evilexe.txt": every such name now has its own line, and
// undoing the escapes as README.md describes gives the stored name back.
TEST(ListCommand, PorcelainNamesAreUnambiguous) {
  constexpr uint16_t kUtf8Flag = 0x800;
  TempDir dir;
  const std::vector<std::string> names = {
      "tab\x09name",    "tab\\x09name",     "back\\slash",     "evil\xE2\x80\xAEtxt.exe",
      "c1\xC2\x9B[31m", "iso\xE2\x81\xA6x", "caf\xC3\xA9.txt",
  };
  testing::ZipBuilder zip;
  for (const std::string& name : names) zip.AddWith(name, "x", kUtf8Flag, 0);
  const std::vector<uint8_t> bytes = zip.Build();
  testing::WriteFile(dir / "names.zip", std::string(bytes.begin(), bytes.end()));

  // Python undoes the escapes and prints each name's bytes as hex, one name per line.
  testing::WriteFile(dir / "unescape.py", R"PY(
import re, sys
def Unescape(e):
    if e == "\\\\": return b"\\"
    if e[1] == "x": return bytes([int(e[2:], 16)])
    return chr(int(e[2:], 16)).encode("utf-8")
for line in sys.stdin.buffer.read().splitlines():
    name = line.split(b"\t")[0].decode("latin-1")
    parts = re.split(r"(\\\\|\\x[0-9A-F]{2}|\\u[0-9A-F]{4})", name)
    print(b"".join(Unescape(p) if i % 2 else p.encode("latin-1") for i, p in enumerate(parts)).hex())
)PY");
  testing::ShellResult r = RunShell(kCli + " l --porcelain names.zip", dir.path());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("tab\\x09name\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tab\\\\x09name\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("evil\\u202Etxt.exe\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("c1\\u009B[31m\t"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos) << r.out;

  r = RunShell(kCli + " l --porcelain names.zip | /usr/bin/python3 unescape.py", dir.path());
  std::string expected;
  for (const std::string& name : names) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char c : name) expected += {kHex[c >> 4], kHex[c & 15]};
    expected += '\n';
  }
  EXPECT_EQ(r.out, expected);
}

// Every ZIP of the shared corpus lists without a crash; where Python's zipfile reads one too, both
// give the same entries.
TEST(ListCommand, CorpusAgreesWithTheOracle) {
  const std::filesystem::path corpus = std::filesystem::path(ORVIX_CORPUS_DIR) / "zip";
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  TempDir dir;
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());

  // One oracle process for all files (the interpreter starts slowly): a "=== path" line before
  // each listing, "=== path !" for a file it cannot read.
  testing::WriteFile(dir / "oracle_all.py", std::string(kPackedShown) + std::string(R"PY(
import sys, zipfile
# Names in other character sets are read by other rules here (the Unicode path field, UTF-8
# detection, the separators of DOS hosts): only ASCII names are compared.
import struct, zlib
def UnicodePath(info):
    # The Info-ZIP Unicode path field wins when it matches the stored name's CRC.
    raw = info.orig_filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")
    extra = info.extra
    while len(extra) >= 4:
        kind, size = struct.unpack("<HH", extra[:4])
        data = extra[4:4 + size]
        if kind == 0x7075 and len(data) >= 5 and data[0] == 1 and struct.unpack("<I", data[1:5])[0] == zlib.crc32(raw):
            return data[5:].decode("utf-8", "replace")
        extra = extra[4 + size:]
    return info.filename
def Comparable(name):
    name = name.replace(chr(92), "/")
    return name if all(ord(c) < 128 for c in name) else "<non-ascii>"
for path in sys.argv[1:]:
    try:
        with zipfile.ZipFile(path) as z:
            rows = []
            for i in z.infolist():
                if i.is_dir() or i.external_attr & 0x10:
                    continue
                packed = PackedShown(i)
                rows.append("%s\t%d\t%d\t%08X" % (Comparable(UnicodePath(i)), i.file_size, packed, i.CRC))
        print("=== " + path)
        for r in rows:
            print(r)
    except Exception:
        print("=== " + path + " !")
)PY"));
  std::string command = "/usr/bin/python3 oracle_all.py";
  for (const std::string& p : paths) command += " '" + p + "'";
  testing::ShellResult oracle = RunShell(command, dir.path());
  std::map<std::string, std::string> expected;
  std::istringstream lines(oracle.out);
  std::string line, current;
  bool readable = false;
  while (std::getline(lines, line)) {
    if (line.rfind("=== ", 0) == 0) {
      readable = line.size() < 2 || line.substr(line.size() - 2) != " !";
      current = readable ? line.substr(4) : "";
      if (readable) expected[current];
    } else if (readable) {
      expected[current] += line + "\n";
    }
  }

  int compared = 0;
  for (const std::string& path : paths) {
    int status = -1;
    std::string ours = OurListing(dir.path(), path, &status);
    ASSERT_GE(status, 0) << path << " ended abnormally";
    auto it = expected.find(path);
    if (status != 0 || it == expected.end()) continue;
    EXPECT_EQ(ComparableNames(ours), it->second) << path;
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

std::string TextOf(const std::string& path) {
  const std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Sizes near 2^63 in a ZIP64 directory: totals stop at the largest value (exit 0, no abort under
// UBSan); sizes no real entry has mark a damaged directory, a warning (exit 1) naming the entry.
TEST(ListCommand, ListingTotalsOverflowExitStatus) {
  TempDir dir;
  constexpr uint64_t kLargestSize = uint64_t{1} << 62;
  testing::ZipBuilder big;
  for (const char* name : {"a", "b", "c"}) big.AddZip64(name, "x", kLargestSize, 1);
  const std::vector<uint8_t> big_zip = big.Build();
  testing::WriteFile(dir / "big.zip", std::string(big_zip.begin(), big_zip.end()));
  testing::ShellResult r = RunShell(kCli + " l big.zip", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" 9223372036854775807            3 "), std::string::npos) << r.out;

  const std::vector<uint8_t> bad_zip =
      testing::ZipBuilder().Add("good.txt", "fine").AddZip64("bad.bin", "x", UINT64_MAX, UINT64_MAX).Build();
  testing::WriteFile(dir / "bad.zip", std::string(bad_zip.begin(), bad_zip.end()));
  r = RunShell(kCli + " l --porcelain bad.zip 2>err.txt", dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("bad.bin"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("good.txt\t4\t4\t"), std::string::npos) << r.out;
  EXPECT_EQ(TextOf(dir / "err.txt"), "orvix-cli: bad.zip: Bad file header (bad.bin)\n");
}

// A damaged first local header under a sound directory: one warning line with the number of
// entries, not one line per entry.
TEST(ListCommand, RepeatedBadFileHeaderIsOneLine) {
  TempDir dir;
  testing::ZipBuilder zip;
  for (int i = 0; i < 3000; ++i) zip.Add("f" + std::to_string(i), "");
  std::vector<uint8_t> bytes = zip.Build();
  bytes[2] = 9;  // the first local header's signature is gone
  testing::WriteFile(dir / "many.zip", std::string(bytes.begin(), bytes.end()));
  testing::ShellResult r = RunShell(kCli + " l --porcelain many.zip 2>err.txt", dir.path());
  EXPECT_EQ(r.status, 1);
  const std::string err = TextOf(dir / "err.txt");
  ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(err, "orvix-cli: many.zip: Bad file header (3000 entries)\n");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3000);
}

}  // namespace
}  // namespace orvix
