// Extracting gzip and compress files: what gzip, pigz, libdeflate-gzip and compress write
// comes out exactly; every member of a multi-member file is checked; the header's optional
// fields are read as RFC 1952 orders them; a tar inside is extracted with its folders,
// straight from the decoder; the corpus samples come out as gzip and bsdtar give them.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/crc.h"
#include "engine/core/messages.h"
#include "engine/formats/gzip/gzip_extractor.h"
#include "engine/formats/gzip/gzip_format.h"
#include "engine/formats/tar/tar_format.h"
#include "tests/support/shell.h"
#include "tests/support/tree_snapshot.h"

namespace orvix {
namespace {

using testing::ReadFileBytes;
using testing::RunShell;
using testing::TempDir;

const TFormatTable& Formats() {
  static const TFormatTable table({&gzip::kGZipFormat, &tar::kTarFormat});
  return table;
}

bool Have(const std::string& tool) {
  return RunShell("command -v " + tool + " > /dev/null").status == 0;
}

struct Result {
  int done = 0, failed = 0, skipped = 0;
  std::vector<int> errors;
  std::vector<std::string> changed_to;  // OnChangeArchive
  int Count(int code) const { return static_cast<int>(std::count(errors.begin(), errors.end(), code)); }
};

struct Options {
  std::vector<std::string> masks = {"*"};
  std::optional<bool> untar = true;  // the answer to OnNestedTarFile; none: no handler
  TExtractOutput output = eoDisk;
};

Result Extract(const std::string& archive, const std::string& dir, const Options& o = {}) {
  gzip::TUnGZip x(Formats());
  x.SetArchiveFile(archive);
  x.SetExtractDir(dir);
  x.FileSpec() = o.masks;
  x.SetUseStoredDirs(true);
  x.SetCreateStoredDirs(true);
  x.SetConfirmOverwrites(false);
  x.SetOverwriteMode(omOverwrite);
  Result r;
  x.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    r.errors.push_back(code);
  };
  if (o.untar) x.OnNestedTarFile = [&](TComponent&, const std::string&, bool& untar) { untar = *o.untar; };
  x.OnChangeArchive = [&](TComponent&, const std::string& name, TArcType type) {
    if (type == atTar) r.changed_to.push_back(name);
  };
  std::filesystem::create_directories(dir);
  x.ExtractTo(o.output);
  r.done = x.DoneCount();
  r.failed = x.FailedCount();
  r.skipped = x.SkippedCount();
  return r;
}

TEST(GZipExtractor, WhatGzipPigzLibdeflateAndCompressWriteComesOutExactly) {
  TempDir dir;
  ASSERT_EQ(RunShell("seq 1 70000 > text && head -c 3000000 /dev/urandom > random && : > empty", dir.path()).status, 0);
  struct Case {
    const char* tool;
    const char* command;  // writes `file`, whose entry holds `source`
    const char* file;
    const char* entry;
    const char* source;
  } cases[] = {
      {"gzip", "gzip -c text > text.gz", "text.gz", "text", "text"},
      {"gzip", "gzip -9 -c random > r.gz", "r.gz", "random", "random"},
      {"gzip", "gzip -c empty > empty.gz", "empty.gz", "empty", "empty"},
      {"gzip", "(gzip -c text; gzip -c random) > two.gz && cat text random > two", "two.gz", "text", "two"},
      {"pigz", "pigz -c -p 2 -b 128 random > p.gz", "p.gz", "random", "random"},
      {"pigz", "(pigz -c text; pigz -n -c random; pigz -c empty) > pm.gz && cat text random > pm", "pm.gz", "text",
       "pm"},
      // libdeflate-gzip stores no name: the entry is named after the file.
      {"libdeflate-gzip", "libdeflate-gzip -c -12 text > ld.gz", "ld.gz", "ld", "text"},
      {"compress", "compress -f -c -b12 text > text12.Z", "text12.Z", "text12", "text"},
      {"compress", "compress -f -c random > random.Z", "random.Z", "random", "random"},
  };
  for (const Case& c : cases) {
    if (!Have(c.tool)) continue;
    ASSERT_EQ(RunShell(c.command, dir.path()).status, 0) << c.command;
    const std::string out = dir / (std::string(c.file) + ".out");
    const Result r = Extract(dir / c.file, out);
    EXPECT_TRUE(r.errors.empty()) << c.file << " first error " << (r.errors.empty() ? 0 : r.errors[0]);
    EXPECT_EQ(r.done, 1) << c.file;
    EXPECT_EQ(ReadFileBytes(out + "/" + c.entry), ReadFileBytes(dir / c.source)) << c.file;
  }
}

// A member written by hand: 1F 8B 08 FLG MTIME XFL OS [fields] deflate CRC ISIZE.
std::string Member(uint8_t flags, const std::string& fields, const std::string& plain) {
  TempDir dir;
  testing::WriteFile(dir / "p", plain);
  // gzip -n writes no name; its deflate data and trailer follow its 10-byte header.
  const std::string whole = RunShell("gzip -n -c p", dir.path()).out;
  std::string header = whole.substr(0, 10);
  header[3] = static_cast<char>(flags);
  return header + fields + whole.substr(10);
}

TEST(GZipExtractor, HeaderFieldsInTheirOrderAndTheFlagsTheyMayNotHave) {
  if (!Have("gzip")) GTEST_SKIP() << "gzip missing";
  TempDir dir;
  // FEXTRA (4 bytes), FNAME, FCOMMENT, FHCRC: the CRC is the low half of the header's CRC-32.
  std::string fields = std::string("\x04\x00" "abcd", 6) + std::string("inner/name.txt\0", 15) +
                       std::string("a comment\0", 10);
  std::string with_all = Member(0x1E, fields, "payload");
  {
    const std::string header = with_all.substr(0, 10 + fields.size());
    const auto low = static_cast<uint16_t>(Crc32(header.data(), header.size()));
    with_all.insert(header.size(), std::string{static_cast<char>(low & 0xFF), static_cast<char>(low >> 8)});
  }
  testing::WriteFile(dir / "all.gz", with_all);
  ASSERT_EQ(RunShell("gzip -t all.gz", dir.path()).status, 0);
  Result r = Extract(dir / "all.gz", dir / "all");
  EXPECT_TRUE(r.errors.empty());
  // The stored name's last component only.
  EXPECT_EQ(ReadFileBytes(dir / "all/name.txt"), (std::vector<uint8_t>{'p', 'a', 'y', 'l', 'o', 'a', 'd'}));

  std::string bad_header_crc = with_all;
  bad_header_crc[10 + fields.size()] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"header CRC wrong", bad_header_crc, kMsgHeaderCrcError},
      {"reserved bit 5", Member(0x20, "", "x"), kMsgPasswordProtected},
      {"reserved bit 6", Member(0x40, "", "x"), kMsgUnknownFlags},
      {"data CRC wrong", [] {
         std::string m = Member(0, "", "some text");
         m[m.size() - 8] ^= 1;
         return m;
       }(), kMsgCrcFailed},
      {"size wrong", [] {
         std::string m = Member(0, "", "some text");
         m[m.size() - 4] ^= 1;
         return m;
       }(), kMsgCrcFailed},
      {"cut in the trailer", [] {
         const std::string m = Member(0, "", "some text");
         return m.substr(0, m.size() - 3);
       }(), kMsgUnexpectedEndOfFile},
      {"first member bad, second good", [] {
         std::string m = Member(0, "", "one");
         m[m.size() - 8] ^= 1;
         return m + Member(0, "", "two");
       }(), kMsgCrcFailed},
  };
  for (const Case& c : cases) {
    testing::WriteFile(dir / "bad.gz", c.bytes);
    std::filesystem::remove_all(dir / "bad");
    r = Extract(dir / "bad.gz", dir / "bad");
    EXPECT_EQ(r.Count(c.code), 1) << c.what;
    EXPECT_EQ(r.done, 0) << c.what;
    EXPECT_EQ(r.failed, 1) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad/bad")) << c.what;
  }

  // Bytes after the last member that are not another member: a warning, the data passes.
  testing::WriteFile(dir / "junk.gz", Member(0, "", "kept") + "some trailing text\n");
  r = Extract(dir / "junk.gz", dir / "junk");
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.Count(kMsgCorruptInput), 1);
  EXPECT_EQ(ReadFileBytes(dir / "junk/junk"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
}

TEST(GZipExtractor, ATarInsideComesOutWithItsFoldersStraightFromTheDecoder) {
  if (!Have("gzip")) GTEST_SKIP() << "gzip missing";
  TempDir dir;
  ASSERT_EQ(RunShell("mkdir -p src/a src/b && printf one > src/a/same && printf two > src/b/same && "
                     "head -c 200000 /dev/urandom > src/a/big && ln src/a/big src/b/hard && ln -s ../a/same src/b/sym && "
                     "find src -exec touch -h -d '2020-01-02 03:04:05' {} + && "
                     "tar -C src -czf data.tgz a b && tar -C src -cf - a b | compress -f -c > data.tar.Z",
                     dir.path())
                .status,
            0);
  const std::string want = testing::TreeSnapshot(dir / "src");
  for (const char* file : {"data.tgz", "data.tar.Z"}) {
    const std::string out = dir / (std::string(file) + ".out");
    const Result r = Extract(dir / file, out);
    EXPECT_TRUE(r.errors.empty()) << file << " first error " << (r.errors.empty() ? 0 : r.errors[0]);
    EXPECT_EQ(testing::TreeSnapshot(out), want) << file;
    EXPECT_EQ(r.changed_to, std::vector<std::string>{"data.tar"}) << file;
    // Nothing was left behind for the tar.
    EXPECT_EQ(RunShell("ls -A " + out).out, "a\nb\n") << file;
  }

  // The row the listing shows selects every member; a mask selects inside the tar.
  Result r = Extract(dir / "data.tgz", dir / "row", {.masks = {"data.tar"}});
  EXPECT_EQ(testing::TreeSnapshot(dir / "row"), want);
  r = Extract(dir / "data.tgz", dir / "masked", {.masks = {"b/*"}});
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(RunShell("find . -type f -o -type l | LC_ALL=C sort", dir / "masked").out, "./b/hard\n./b/same\n./b/sym\n");
  EXPECT_EQ(ReadFileBytes(dir / "masked/b/hard"), ReadFileBytes(dir / "src/a/big"));

  // Asked not to unpack, or with nobody to ask, the tar itself is the entry.
  r = Extract(dir / "data.tgz", dir / "raw", {.untar = false});
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(RunShell("tar -tf raw/data.tar | LC_ALL=C sort | head -1", dir.path()).out, "a/\n");
  r = Extract(dir / "data.tgz", dir / "noevent", {.untar = std::nullopt});
  EXPECT_EQ(r.Count(kMsgRequiredEventNotAssigned), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "noevent/data.tar"));

  // A test run reads every member and the whole gzip, and writes nothing.
  r = Extract(dir / "data.tgz", dir / "test", {.output = eoNone});
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.failed, 0);
  EXPECT_GE(r.done, 4);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "test"));
}

TEST(GZipExtractor, CorpusSamplesComeOutAsGzipAndBsdtarGiveThem) {
  if (!Have("gzip") || !Have("bsdtar")) GTEST_SKIP() << "gzip or bsdtar missing";
  int compared = 0;
  for (const char* folder : {"gzip", "compress"}) {
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(ORVIX_CORPUS_DIR) / folder)) {
      TempDir dir;
      const std::string file = f.path().string();
      const Result r = Extract(file, dir / "ours");
      const std::string name = f.path().filename().string();
      const bool tarred = name.find(".tar.") != std::string::npos || name.ends_with(".tgz");
      const std::string peer =
          tarred ? "mkdir peer && bsdtar -xf '" + file + "' -C peer 2>/dev/null"
                 : "mkdir peer && gzip -dc '" + file + "' > peer/x 2>/dev/null";
      if (RunShell(peer, dir.path()).status != 0) continue;  // damaged on purpose
      const std::string files = "chmod -R u+rwX . && find . -type f -exec md5sum {} + | cut -d' ' -f1 | LC_ALL=C sort";
      EXPECT_EQ(RunShell(files, dir / "ours").out, RunShell(files, dir / "peer").out) << file;
      ++compared;
    }
  }
  EXPECT_GT(compared, 25);
}

}  // namespace
}  // namespace orvix
