// TBlakHole: what it writes comes back exactly through TUnBh, lists as it was written, and keeps
// the entries it carries over byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "engine/core/messages.h"
#include "engine/formats/blakhole/tests/blakhole_test_support.h"
#include "tests/support/extract_run.h"
#include "tests/support/listing.h"
#include "tests/support/shell.h"

namespace orvix::blakhole {
namespace {

namespace fs = std::filesystem;
using namespace orvix::blakhole::testing;  // NOLINT
using orvix::testing::ContentsOf;
using orvix::testing::RunExtractor;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;

constexpr uint32_t kEncryptionHeader = 12;

class BlakHoleWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.path() / "src";
    fs::create_directories(src_ / "docs/empty");
    WriteFile(src_ / "docs/readme.txt", Text(300000));
    WriteFile(src_ / "docs/noise.bin", Random(70000, 3));
    WriteFile(src_ / "docs/empty.dat", "");
    WriteFile(src_ / "tiny.txt", "tiny");
  }
  std::string All() const { return (src_ / "*").string(); }

  TempDir dir_;
  fs::path src_;
};

struct MethodCase {
  const char* what;
  TCompressMethod method;
  const char* password;
  uint8_t text_method;  // what the compressible text gets
};
// Names the case in test output (rather than its bytes).
void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.what; }

constexpr MethodCase kMethods[] = {
    {"stored", cmStore, "", kMethodStored},          {"deflate", cmDeflate, "", kMethodDeflate},
    {"fused", cmFuse, "", kMethodFused3},            {"stored_encrypted", cmStore, "s3cret", kMethodStored},
    {"deflate_encrypted", cmDeflate, "s3cret", kMethodDeflate}, {"fused_encrypted", cmFuse, "s3cret", kMethodFused3},
};

class BlakHoleMethods : public BlakHoleWriter, public ::testing::WithParamInterface<MethodCase> {};

// Random bytes fall back to stored, an empty file is stored unencrypted with packed size 0, and
// the listing shows what the writer reported.
TEST_P(BlakHoleMethods, RoundTripsAndListsAsWritten) {
  const MethodCase& c = GetParam();
  const bool encrypted = *c.password != '\0';
  const std::string archive = dir_ / "t.bh";
  const Written w = Write(archive, {All()}, [&](TBlakHole& bh) {
    bh.SetCompressMethod(c.method);
    bh.SetPassword(c.password);
  });
  EXPECT_EQ(w.stored, 5);
  EXPECT_TRUE(w.codes.empty());

  const auto raw = RawEntries(archive);
  const uint32_t crypt = encrypted ? kEncryptionHeader : 0;
  const BhHeader& text = raw.at("docs/readme.txt").header;
  EXPECT_EQ(text.method, c.text_method);
  EXPECT_EQ(text.Encrypted(), encrypted);
  EXPECT_EQ(text.version_made_by, 5);
  EXPECT_EQ(text.version_needed, 6);
  const BhHeader& noise = raw.at("docs/noise.bin").header;
  EXPECT_EQ(noise.method, kMethodStored);
  EXPECT_EQ(noise.flags, encrypted ? kFlagEncrypted : 0);
  EXPECT_EQ(noise.packed, 70000 + crypt);
  const BhHeader& empty = raw.at("docs/empty.dat").header;
  EXPECT_EQ(empty.method, kMethodStored);
  EXPECT_FALSE(empty.Encrypted());
  EXPECT_EQ(empty.packed, 0u);
  EXPECT_EQ(empty.crc, 0u);
  EXPECT_EQ(raw.at("tiny.txt").header.method, kMethodStored);  // deflating 4 bytes makes more
  EXPECT_EQ(raw.at("docs/empty").header.attributes & kAttrDirectory, kAttrDirectory);

  TempDir out;
  const auto r = RunExtractor(BlakHoleOnlyTable(), archive, out.path().string(),
                              [&](TUnBase& x) { x.SetPasswords({c.password}); });
  EXPECT_EQ(r.failed, 0) << r.Codes();
  EXPECT_EQ(ContentsOf(out.path()), ContentsOf(src_));

  const orvix::testing::Listing listed = orvix::testing::ListWith(BlakHoleOnlyTable(), archive);
  ASSERT_EQ(listed.entries.size(), w.reported.size());
  for (std::size_t i = 0; i < listed.entries.size(); ++i) {
    const TEntryInfo &l = listed.entries[i], &rep = w.reported[i];
    SCOPED_TRACE(l.name);
    EXPECT_EQ(l.name, rep.name);
    EXPECT_EQ(l.unpacked_size, rep.unpacked_size);
    EXPECT_EQ(l.packed_size, rep.packed_size);
    EXPECT_EQ(l.crc, rep.crc);
    EXPECT_EQ(l.method_name, rep.method_name);
    EXPECT_EQ(l.encrypted, rep.encrypted);
    EXPECT_EQ(l.date, rep.date);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, BlakHoleMethods, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<MethodCase>& c) { return std::string(c.param.what); });

// A wrong password is the run's password failure: nothing of an encrypted entry reaches the
// disk, and the clear empty file still comes out.
TEST_F(BlakHoleWriter, WrongPasswordWritesNothing) {
  const std::string archive = dir_ / "t.bh";
  Write(archive, {All()}, [](TBlakHole& bh) {
    bh.SetCompressMethod(cmFuse);
    bh.SetPassword("right");
  });
  TempDir out;
  const auto r = RunExtractor(BlakHoleOnlyTable(), archive, out.path().string(), [](TUnBase& x) {
    x.SetPasswords({"wrong"});
    x.OnGetPassword = [](TComponent&, const std::string&, std::string&, bool& try_again) { try_again = false; };
  });
  EXPECT_TRUE(r.Reported(kMsgInvalidPassword)) << r.Codes();
  EXPECT_EQ(r.failed, 3);
  EXPECT_EQ(r.done, 1);
  EXPECT_FALSE(fs::exists(out.path() / "docs/readme.txt"));
  EXPECT_FALSE(fs::exists(out.path() / "docs/noise.bin"));
  EXPECT_FALSE(fs::exists(out.path() / "tiny.txt"));
  EXPECT_TRUE(fs::exists(out.path() / "docs/empty.dat"));
}

// Deleting, adding and renaming copy every other entry exactly; a renamed entry changes only its
// two length fields and its name.
TEST_F(BlakHoleWriter, UpdatesKeepOtherEntriesByteForByte) {
  const std::string archive = dir_ / "t.bh";
  auto in_src = [&](TBlakHole& bh) {
    bh.SetStoredDirNames(sdExplorer_UserDefineDefaultDir);
    bh.SetDefaultDir(src_.string());
    bh.SetCompressMethod(cmFuse);
    bh.SetPassword("pw");
  };
  ASSERT_EQ(Write(archive, {(src_ / "docs/readme.txt").string(), (src_ / "docs/noise.bin").string(),
                            (src_ / "tiny.txt").string()},
                  in_src)
                .stored,
            3);
  const auto before = RawEntries(archive);

  const Written d = Write(archive, {"docs/noise.bin"}, [](TBlakHole& bh) { bh.SetSwitch(swDelete); });
  EXPECT_EQ(d.stored, 1);
  auto now = RawEntries(archive);
  EXPECT_EQ(now.count("docs/noise.bin"), 0u);
  EXPECT_EQ(now.at("docs/readme.txt").bytes, before.at("docs/readme.txt").bytes);
  EXPECT_EQ(now.at("tiny.txt").bytes, before.at("tiny.txt").bytes);

  // A new tiny.txt beside the old one, which moves to old/tiny.txt.
  WriteFile(src_ / "tiny.txt", "a different tiny");
  const Written a = Write(archive, {(src_ / "tiny.txt").string()}, [&](TBlakHole& bh) {
    in_src(bh);
    bh.OnReplaceFile = [](TComponent&, const std::string&, const std::string&, TDateTime, TDateTime, int64_t, int64_t,
                          int, int, bool& replace) { replace = false; };
    bh.OnRenameDupeFile = [](TComponent&, const std::string&, std::string& name, bool& rename) {
      name = "old/tiny.txt";
      rename = true;
    };
  });
  EXPECT_EQ(a.stored, 1);
  EXPECT_TRUE(a.codes.empty());
  now = RawEntries(archive);
  EXPECT_EQ(now.at("docs/readme.txt").bytes, before.at("docs/readme.txt").bytes);
  const RawEntry& was = before.at("tiny.txt");
  const RawEntry& renamed = now.at("old/tiny.txt");
  EXPECT_EQ(renamed.header.total_size, was.header.total_size + 4);
  EXPECT_EQ(renamed.Data(), was.Data());
  EXPECT_EQ(renamed.bytes.substr(6, 27), was.bytes.substr(6, 27));  // every field between the lengths

  TempDir out;
  const auto r = RunExtractor(BlakHoleOnlyTable(), archive, out.path().string(),
                              [](TUnBase& x) { x.SetPasswords({"pw"}); });
  EXPECT_EQ(r.failed, 0) << r.Codes();
  EXPECT_EQ(ContentsOf(out.path()), (std::map<std::string, std::string>{{"docs/", ""},
                                                                         {"docs/readme.txt", Text(300000)},
                                                                         {"old/", ""},
                                                                         {"old/tiny.txt", "tiny"},
                                                                         {"tiny.txt", "a different tiny"}}));
}

// A flipped data byte fails that entry only, whatever its method.
TEST_F(BlakHoleWriter, FlippedByteFailsItsEntry) {
  for (TCompressMethod method : {cmStore, cmDeflate, cmFuse}) {
    SCOPED_TRACE(static_cast<int>(method));
    const std::string archive = dir_ / ("flip" + std::to_string(method) + ".bh");
    Write(archive, {All()}, [&](TBlakHole& bh) { bh.SetCompressMethod(method); });
    const RawEntry victim = RawEntries(archive).at("docs/readme.txt");
    std::string bytes = ReadAll(archive);
    const std::size_t at = static_cast<std::size_t>(victim.header.DataPosition() + victim.header.packed / 2);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    WriteFile(archive, bytes);

    const auto r = RunExtractor(BlakHoleOnlyTable(), archive, "");
    EXPECT_EQ(r.failed, 1) << r.Codes();
    for (const auto& [name, passed] : r.ends) EXPECT_EQ(passed, name != "docs/readme.txt") << name;
  }
}

// A cut-off archive gives the entries before the cut and a report; it is not updated, since the
// entries behind the damage would be lost.
TEST_F(BlakHoleWriter, TruncatedArchiveIsReadUpToTheCutAndNotUpdated) {
  const std::string archive = dir_ / "t.bh";
  Write(archive, {All()});
  std::string last;  // the entry at the end of the file
  int64_t last_at = -1;
  for (const auto& [name, entry] : RawEntries(archive)) {
    if (entry.header.position > last_at) last_at = entry.header.position, last = name;
  }
  std::string bytes = ReadAll(archive);
  ASSERT_EQ(last, "tiny.txt") << "the cut must fall into a file's data";
  bytes.resize(bytes.size() - 2);
  WriteFile(archive, bytes);

  TempDir out;
  const auto r = RunExtractor(BlakHoleOnlyTable(), archive, out.path().string());
  EXPECT_TRUE(r.Reported(kMsgBadFileHeader)) << r.Codes();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(orvix::testing::ReadFileBytes((out.path() / "docs/readme.txt").string()).size(), 300000u);
  EXPECT_FALSE(fs::exists(out.path() / "tiny.txt"));

  WriteFile(dir_ / "new.txt", "new");
  const Written w = Write(archive, {dir_ / "new.txt"});
  EXPECT_EQ(w.stored, 0);
  EXPECT_NE(std::find(w.codes.begin(), w.codes.end(), kMsgHeaderNotFound), w.codes.end());
  EXPECT_EQ(ReadAll(archive), bytes);
}

}  // namespace
}  // namespace orvix::blakhole
