// Updating archives: freshen, delete, the duplicate and replace questions, moves, and the
// self-extractor's stub, checked against the peers and byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/messages.h"
#include "engine/zip/tests/zip_writer_support.h"

namespace orvix::zip::testing {
namespace {

std::string Listing(const std::string& archive) {
  return RunShell("python3 -c 'import sys,zipfile\n"
                  "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.file_size)' '" +
                  archive + "'")
      .out;
}

std::string Entry(const std::string& archive, const std::string& name) {
  return RunShell("unzip -p '" + archive + "' '" + name + "'").out;
}

class ZipWriterUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_ / "src";
    std::filesystem::create_directories(src_ + "/sub");
    WriteFile(src_ + "/a.txt", "first a");
    WriteFile(src_ + "/b.txt", "first b");
    WriteFile(src_ + "/c.log", Text(5000));
    WriteFile(src_ + "/sub/d.txt", "d");
    for (auto name : {"/a.txt", "/b.txt", "/c.log", "/sub/d.txt"}) SetMtime(src_ + name, kThen);
    archive_ = dir_ / "a.zip";
  }

  int Run(TSwitch sw, std::vector<std::string> masks, RecordingZip* zip = nullptr) {
    RecordingZip own(archive_);
    RecordingZip& z = zip ? *zip : own;
    z->SetSwitch(sw);
    z->SetFileSpec(std::move(masks));
    int n = z->Compress();
    last_codes_ = z.codes;
    return n;
  }

  static constexpr time_t kThen = 1600000000;
  TempDir dir_;
  std::string src_;
  std::string archive_;
  std::vector<int> last_codes_;
};

TEST_F(ZipWriterUpdate, FreshenReplacesOnlyNewerFilesAndAddsNothing) {
  ASSERT_EQ(Run(swAdd, {src_ + "/*"}), 4);
  WriteFile(src_ + "/a.txt", "second a, newer");
  SetMtime(src_ + "/a.txt", kThen + 10);
  WriteFile(src_ + "/b.txt", "second b, same time");  // not newer: stays as it was
  SetMtime(src_ + "/b.txt", kThen);
  WriteFile(src_ + "/new.txt", "not in the archive");
  EXPECT_EQ(Run(swRefresh, {src_ + "/*"}), 1);
  EXPECT_EQ(Entry(archive_, "a.txt"), "second a, newer");
  EXPECT_EQ(Entry(archive_, "b.txt"), "first b");
  EXPECT_EQ(Listing(archive_), "a.txt 15\nb.txt 7\nc.log 5000\nsub/d.txt 1\n") << "replaced in place";
  EXPECT_EQ(RunShell("unzip -tq '" + archive_ + "'").status, 0);

  // Nothing newer: nothing to do, and the file is not touched.
  const auto before = ReadFileBytes(archive_);
  const auto when = std::filesystem::last_write_time(archive_);
  EXPECT_EQ(Run(swRefresh, {src_ + "/*"}), 0);
  EXPECT_EQ(last_codes_, (std::vector<int>{kMsgNothingToDo}));
  EXPECT_EQ(ReadFileBytes(archive_), before);
  EXPECT_EQ(std::filesystem::last_write_time(archive_), when);
}

TEST_F(ZipWriterUpdate, DeleteRemovesExactlyTheMatchingEntries) {
  ASSERT_EQ(Run(swAdd, {src_ + "/*"}), 4);
  RecordingZip zip(archive_);
  EXPECT_EQ(Run(swDelete, {"*.txt"}, &zip), 3);
  EXPECT_EQ(zip.deleted, (std::vector<std::string>{"a.txt 1/3", "b.txt 2/3", "sub/d.txt 3/3"}));
  EXPECT_EQ(Listing(archive_), "c.log 5000\n");
  EXPECT_EQ(RunShell("unzip -tq '" + archive_ + "'").status, 0);

  EXPECT_EQ(Run(swDelete, {"nothing*"}), 0);
  EXPECT_EQ(Run(swDelete, {"c.log"}), 1);
  std::vector<uint8_t> empty_archive{0x50, 0x4B, 0x05, 0x06};
  empty_archive.resize(22);
  EXPECT_EQ(ReadFileBytes(archive_), empty_archive);

  std::filesystem::remove(archive_);
  EXPECT_EQ(Run(swDelete, {"*"}), 0);
  EXPECT_EQ(last_codes_, (std::vector<int>{kMsgNothingToDoDelete}));
}

// After the commit each entry the run wrote is reported through OnRead with its local header's
// offset and its place in the list, described as a listing describes it; kept entries are not
// reported, and a delete reports nothing.
TEST_F(ZipWriterUpdate, WrittenEntriesAreReportedAfterTheCommit) {
  ASSERT_EQ(Run(swAdd, {src_ + "/a.txt"}), 1);
  RecordingZip zip(archive_);
  zip->SetPassword("pw");
  std::vector<std::string> reports;
  zip->OnRead = [&](TComponent&, int64_t offset, int index) {
    const TEntryInfo& e = zip->WrittenEntry();
    reports.push_back(e.name + " " + std::to_string(index) + " " + std::to_string(e.unpacked_size) + " " +
                      std::to_string(e.packed_size) + " " + e.method_name + " " + (e.encrypted ? "E" : "-"));
    const auto bytes = ReadFileBytes(archive_);  // committed: the offset shows the entry's header
    EXPECT_EQ(std::string(bytes.begin() + offset, bytes.begin() + offset + 4), std::string("PK\x03\x04", 4));
  };
  EXPECT_EQ(Run(swAdd, {src_ + "/b.txt", src_ + "/c.log"}, &zip), 2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "b.txt 2 7 7 Stored E");
  EXPECT_TRUE(reports[1].starts_with("c.log 3 5000 ")) << reports[1];
  EXPECT_TRUE(reports[1].ends_with(" E")) << reports[1];

  reports.clear();
  EXPECT_EQ(Run(swDelete, {"b.txt"}, &zip), 1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ZipWriterUpdate, DuplicatesAreKeptRenamedOrReplacedAsAnswered) {
  ASSERT_EQ(Run(swAdd, {src_ + "/*.txt"}), 3);
  const auto before = ReadFileBytes(archive_);

  // The same file again, Rename answered False: nothing changes, 25268, the file is untouched.
  {
    RecordingZip zip(archive_);
    EXPECT_EQ(Run(swAdd, {src_ + "/a.txt"}, &zip), 0);
    EXPECT_EQ(zip.codes, (std::vector<int>{kMsgNothingToDo}));
    EXPECT_EQ(ReadFileBytes(archive_), before);
  }
  // A different file of the same name, Replace answered True: the old entry is dropped and
  // the file goes to the end of the list.
  WriteFile(src_ + "/a.txt", "another a");
  {
    RecordingZip zip(archive_);
    zip.replace_answer = true;
    EXPECT_EQ(Run(swAdd, {src_ + "/a.txt"}, &zip), 1);
    EXPECT_EQ(zip.deleted, (std::vector<std::string>{"a.txt 1/1"}));
    EXPECT_EQ(Listing(archive_), "b.txt 7\nsub/d.txt 1\na.txt 9\n");
  }
  // Not replacing, but renaming: the entry takes the new name and the file the old one.
  WriteFile(src_ + "/a.txt", "third a!");
  {
    RecordingZip zip(archive_);
    zip.rename_to = "a-old.txt";
    EXPECT_EQ(Run(swAdd, {src_ + "/a.txt"}, &zip), 1);
    EXPECT_EQ(Listing(archive_), "b.txt 7\nsub/d.txt 1\na-old.txt 9\na.txt 8\n");
    EXPECT_EQ(Entry(archive_, "a-old.txt"), "another a");
    EXPECT_EQ(RunShell("unzip -tq '" + archive_ + "'").status, 0);
  }
  // The same file named twice is taken once.
  std::filesystem::remove(archive_);
  EXPECT_EQ(Run(swAdd, {src_ + "/b.txt", src_ + "/b.txt", src_ + "/*.txt"}), 3);
  EXPECT_EQ(Listing(archive_), "a.txt 8\nb.txt 7\nsub/d.txt 1\n");
}

TEST_F(ZipWriterUpdate, MoveDeletesSourcesOnlyAfterTheCommit) {
  RecordingZip zip(archive_);
  EXPECT_EQ(Run(swMove, {src_ + "/a.txt", src_ + "/b.txt"}, &zip), 2);
  EXPECT_FALSE(std::filesystem::exists(src_ + "/a.txt"));
  EXPECT_FALSE(std::filesystem::exists(src_ + "/b.txt"));
  EXPECT_EQ(zip.deleted, (std::vector<std::string>{src_ + "/a.txt 0/2", src_ + "/b.txt 1/2"}));
  EXPECT_EQ(Entry(archive_, "b.txt"), "first b");

  // To the trash with doAllowUndo: the file is found there with its info file.
  const std::string data_home = dir_ / "data";
  std::filesystem::create_directories(data_home);
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  RecordingZip trash(archive_);
  trash->SetDeleteOptions(doAllowUndo);
  EXPECT_EQ(Run(swMove, {src_ + "/c.log"}, &trash), 1);
  EXPECT_FALSE(std::filesystem::exists(src_ + "/c.log"));
  EXPECT_TRUE(std::filesystem::exists(data_home + "/Trash/files/c.log")) << trash.messages.size();
  EXPECT_TRUE(std::filesystem::exists(data_home + "/Trash/info/c.log.trashinfo"));
}

TEST_F(ZipWriterUpdate, SelfExtractorStubStaysByteIdenticalAndOffsetsBecomeAbsolute) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
  std::string stub = "MZ" + RandomBytes(29998, 7);
  for (bool adjusted : {true, false}) {
    SCOPED_TRACE(adjusted ? "offsets adjusted by zip -A" : "offsets relative to the ZIP data");
    const std::string plain = dir_ / "plain.zip";
    const std::string sfx = dir_ / "setup.exe";
    std::filesystem::remove(plain);
    ASSERT_EQ(RunShell("zip -q -X '" + plain + "' a.txt c.log", src_).status, 0);
    WriteFile(sfx, stub);
    ASSERT_EQ(RunShell("cat '" + plain + "' >> '" + sfx + "'").status, 0);
    if (adjusted) {
      ASSERT_EQ(RunShell("zip -qA '" + sfx + "'").status, 0);
    }

    RecordingZip zip(sfx);
    zip->SetFileSpec({src_ + "/b.txt"});
    ASSERT_EQ(zip->Compress(), 1) << (zip.messages.empty() ? "" : zip.messages.front());
    auto bytes = ReadFileBytes(sfx);
    ASSERT_GT(bytes.size(), stub.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(stub.size())), stub);
    auto test = RunShell("unzip -t '" + sfx + "' 2>&1");
    EXPECT_EQ(test.status, 0) << test.out;
    EXPECT_EQ(test.out.find("warning"), std::string::npos) << test.out;
    EXPECT_EQ(Entry(sfx, "b.txt"), "first b");
  }
}

TEST_F(ZipWriterUpdate, ArchivesItCannotReadWholeAreRefused) {
  ASSERT_EQ(Run(swAdd, {src_ + "/*"}), 4);
  auto bytes = ReadFileBytes(archive_);
  bytes.resize(bytes.size() - 30);  // the end record and part of the directory gone
  WriteFile(archive_, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(Run(swAdd, {src_ + "/*"}), 0);
  EXPECT_NE(std::find(last_codes_.begin(), last_codes_.end(), kMsgHeaderNotFound), last_codes_.end());
  EXPECT_EQ(ReadFileBytes(archive_), bytes);
}

// A file chosen as a new archive's target is replaced only by the commit: the old archive's
// entries are not carried over, a run that writes nothing leaves the file as it was, and the
// target inside the added folder is not added to itself.
TEST_F(ZipWriterUpdate, ReplacingATargetStartsAfreshAndCommitsOverIt) {
  ASSERT_EQ(Run(swAdd, {src_ + "/a.txt", src_ + "/b.txt"}), 2);
  const auto before = ReadFileBytes(archive_);
  {
    RecordingZip z(archive_);
    z->SetReplaceExisting(true);
    z->SetFileSpec({src_ + "/missing.txt"});
    EXPECT_EQ(z->Compress(), 0);
    EXPECT_EQ(ReadFileBytes(archive_), before);
  }
  const std::string inside = src_ + "/sub/inside.zip";
  std::filesystem::copy_file(archive_, inside);
  RecordingZip z(inside);
  z->SetReplaceExisting(true);
  z->SetRecurseDirs(true);
  z->SetFileSpec({src_ + "/sub/*"});
  ASSERT_EQ(z->Compress(), 1);
  EXPECT_EQ(Listing(inside), "d.txt 1\n");
}

}  // namespace
}  // namespace orvix::zip::testing
