// Making archives and adding files through the scripted user interface: New Archive, Add, the
// Password dialog, drops onto the window, and the writer chosen from a new archive's name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/add_items.h"
#include "app/main_controller.h"
#include "app/new_archive_writer.h"
#include "app/password_entry.h"
#include "app/tests/controller_test.h"
#include "tests/support/shell.h"

namespace orvix::app {
namespace {

using orvix::testing::ReadFileBytes;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;
using Texts = std::vector<std::string>;

TEST(WriterForExtension, OneExactCaseInsensitiveTableWithCompoundEndings) {
  struct Case {
    const char* name;
    TArcType type;
    bool gzipped_tar;
  };
  const Case cases[] = {
      {"x.tgz", atTar, true},   {"x.tar.gz", atTar, true}, {"/a/B.TAR.GZ", atTar, true},
      {"x.gz", atGZip, false},  {"x.tar", atTar, false},   {"X.ZIP", atZip, false},
      {"x.jar", atJar, false},  {"x.lha", atLha, false},   {"x.LZH", atLzh, false},
      {"x.cab", atCab, false},  {"x.bh", atBh, false},     {"x.z", atNA, false},
      {"x.7z", atNA, false},    {"x.xz", atNA, false},     {"x.c", atNA, false},
      {"x.zipx", atNA, false},  {"/a/.zip", atNA, false},  {"zip", atNA, false},
  };
  for (const Case& c : cases) {
    const TNewArchiveWriter w = WriterForExtension(c.name);
    EXPECT_EQ(w.type, c.type) << c.name;
    EXPECT_EQ(w.gzipped_tar, c.gzipped_tar) << c.name;
  }
  EXPECT_FALSE(HasExtension("/a.b/name"));
  EXPECT_FALSE(HasExtension(".hidden"));
  EXPECT_TRUE(HasExtension("/a/name.7z"));
}

TEST(AddItems, AChosenFolderKeepsItsOwnNameWhereverItsFilesLie) {
  TempDir d;
  std::filesystem::create_directories(d / "photos/src/main");
  WriteFile(d / "photos/src/main/a.c", "a");
  WriteFile(d / "notes.txt", "n");
  // One folder alone: its parent is the base, so "photos/" starts every stored name.
  TAddMasks one = AddMasksFor({d / "photos"}, false, "/");
  EXPECT_EQ(one.base_folder, d.path().string() + "/");
  EXPECT_EQ(one.masks, (Texts{d / "photos/*", d / "photos/src/*", d / "photos/src/main/*"}));
  // Items from several folders: their common parent; a missing one is reported, not guessed at.
  TAddMasks two = AddMasksFor({d / "photos/src/main/a.c", d / "notes.txt", "gone.txt"}, false, d.path());
  EXPECT_EQ(two.base_folder, d.path().string() + "/");
  EXPECT_EQ(two.missing, Texts{d / "gone.txt"});
  // A wildcard stays a mask; with subfolders asked for, it is looked for in each of them.
  TAddMasks wild = AddMasksFor({d / "photos/*.c"}, true, "/");
  EXPECT_EQ(wild.masks, (Texts{d / "photos/*.c", d / "photos/src/*.c", d / "photos/src/main/*.c"}));
  EXPECT_EQ(CommonParent({"/a/b/c", "/a/b/d/e", "/a/bc"}), "/a");
  EXPECT_EQ(CommonParent({"/x", "/y"}), "/");
}

TEST(PasswordEntry, TypedTwiceAndTheSame) {
  EXPECT_EQ(PasswordEntryProblem("", ""), kPasswordEmptyText);
  EXPECT_EQ(PasswordEntryProblem("Secret", "secret"),
            "The passwords you entered did not match. \r\nPlease enter them again.");
  EXPECT_EQ(PasswordEntryProblem("Secret", "Secret"), std::nullopt);
}

class AddFlowTest : public testing::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    src_ = tmp_ / "src";
    std::filesystem::create_directories(src_ + "/photos/2024");
    WriteFile(src_ + "/photos/a.jpg", std::string(2000, 'a'));
    WriteFile(src_ + "/photos/2024/b.jpg", std::string(3000, 'b'));
    WriteFile(src_ + "/notes.txt", "notes");
    RunShell("touch -t 202001021030 photos/a.jpg photos/2024/b.jpg notes.txt", src_);
  }

  // The stored names of a ZIP archive (and whether each is encrypted), sorted.
  static Texts ZipNames(const std::string& zip) {
    const std::string out =
        RunShell("python3 -c 'import sys,zipfile\n"
                 "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename + (\" [locked]\" if i.flag_bits & 1 else \"\"))' '" +
                 zip + "'")
            .out;
    Texts names;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
      names.push_back(out.substr(start, nl - start));
    std::sort(names.begin(), names.end());
    return names;
  }
  void AnswerAdd(std::vector<std::string> files, TAddOptions options = {}) {
    ui_.add_answers.push_back([files, options](TAddChoice& c) {
      if (!files.empty()) c.files = files;
      c.options = options;
    });
  }
  // A ZIP made through New Archive from the photos folder and the notes.
  std::string MakeArchive(const std::string& name = "made.zip") {
    ui_.new_archive_names = {tmp_ / name};
    AnswerAdd({src_ + "/photos", src_ + "/notes.txt"});
    controller_->acNewArchiveExecute();
    ui_.messages.clear();
    return tmp_ / name;
  }

  TempDir tmp_;
  std::string src_;
};

TEST_F(AddFlowTest, NewArchiveStoresTheChosenFolderUnderItsOwnNameAndListsIt) {
  ui_.new_archive_names = {tmp_ / "made.zip"};
  AnswerAdd({src_ + "/photos", src_ + "/notes.txt"});
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\rFiles Compressed: 3"});
  EXPECT_EQ(ZipNames(tmp_ / "made.zip"), (Texts{"notes.txt", "photos/2024/b.jpg", "photos/a.jpg"}));
  // The dialog was for a new ZIP: no freshen, methods and a password on offer.
  ASSERT_EQ(ui_.add_requests.size(), 1u);
  EXPECT_TRUE(ui_.add_requests[0].new_archive);
  EXPECT_FALSE(ui_.add_requests[0].freshen_allowed);
  EXPECT_TRUE(ui_.add_requests[0].methods_allowed);
  EXPECT_TRUE(ui_.add_requests[0].password_allowed);
  // The list was read from the new file.
  EXPECT_EQ(controller_->ArchiveFile(), tmp_ / "made.zip");
  EXPECT_EQ(controller_->View().RowCount(), 3);
  EXPECT_EQ(ui_.caption, "Orvix - " + (tmp_ / "made.zip"));
  EXPECT_EQ(ui_.recent_documents, Texts{tmp_ / "made.zip"});
}

TEST_F(AddFlowTest, AnExistingTargetIsReplacedOnlyByTheFinishedArchive) {
  const std::string target = tmp_ / "old.zip";
  WriteFile(target, "an unrelated file the person chose to replace");
  const auto before = ReadFileBytes(target);
  // Cancelling the Add dialog, and a write that finds nothing, both leave it byte for byte.
  ui_.new_archive_names = {target};
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ReadFileBytes(target), before);
  ui_.new_archive_names = {target};
  AnswerAdd({src_ + "/missing.txt"});
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"None of the files to add exist."});
  EXPECT_EQ(ReadFileBytes(target), before);
  // Written: the new archive holds only the new files.
  ui_.messages.clear();
  ui_.new_archive_names = {target};
  AnswerAdd({src_ + "/notes.txt"});
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\rFiles Compressed: 1"});
  EXPECT_EQ(ZipNames(target), Texts{"notes.txt"});
}

TEST_F(AddFlowTest, ANameOfNoWritableTypeGetsZipOnlyAfterAnExplicitYes) {
  ui_.new_archive_names = {tmp_ / "x.7z"};
  AnswerAdd({src_ + "/notes.txt"});
  controller_->acNewArchiveExecute();  // the question closed: No
  const std::string question =
      "x.7z does not end in the extension of an archive type Orvix can write (.zip, .jar, .tar, .tar.gz, .tgz, "
      ".gz, .lha, .lzh, .cab, .bh).\r\rAdd \".zip\" to the name and make a ZIP archive?";
  EXPECT_EQ(ui_.Texts(), Texts{question});
  EXPECT_TRUE(ui_.add_requests.empty());
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "x.7z.zip"));

  ui_.messages.clear();
  ui_.new_archive_names = {tmp_ / "x.7z"};
  ui_.answers = {TMsgAnswer::maYes};
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ui_.Texts(), (Texts{question, "Adding files completed.\rFiles Compressed: 1"}));
  EXPECT_EQ(ZipNames(tmp_ / "x.7z.zip"), Texts{"notes.txt"});
  // No extension at all: ".zip", as the save dialog's default.
  ui_.messages.clear();
  ui_.new_archive_names = {tmp_ / "plain"};
  AnswerAdd({src_ + "/notes.txt"});
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ZipNames(tmp_ / "plain.zip"), Texts{"notes.txt"});
}

TEST_F(AddFlowTest, TgzAndGzNamesGetTheirOwnWriters) {
  ui_.new_archive_names = {tmp_ / "b.tgz"};
  AnswerAdd({src_ + "/photos"});
  controller_->acNewArchiveExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\rFiles Compressed: 2"});
  EXPECT_EQ(RunShell("tar tzf b.tgz | sort", tmp_.path()).out, "photos/2024/b.jpg\nphotos/a.jpg\n");
  ASSERT_EQ(ui_.add_requests.size(), 1u);
  EXPECT_FALSE(ui_.add_requests[0].password_allowed);

  ui_.new_archive_names = {tmp_ / "n.txt.gz"};
  AnswerAdd({src_ + "/notes.txt"});
  controller_->acNewArchiveExecute();
  EXPECT_TRUE(ui_.add_requests.back().single_file);
  EXPECT_EQ(RunShell("gzip -dc n.txt.gz", tmp_.path()).out, "notes");
}

TEST_F(AddFlowTest, CancellingTheAddDialogLeavesTheArchiveByteIdentical) {
  const std::string zip = MakeArchive();
  const auto before = ReadFileBytes(zip);
  controller_->acAddExecute();  // the dialog cancelled
  ASSERT_EQ(ui_.add_requests.size(), 2u);
  EXPECT_FALSE(ui_.add_requests[1].new_archive);
  EXPECT_TRUE(ui_.add_requests[1].freshen_allowed);
  EXPECT_EQ(ReadFileBytes(zip), before);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(AddFlowTest, ReplaceQuestionsAndTheirToAllAnswersHoldForOneRun) {
  const std::string zip = MakeArchive();
  WriteFile(src_ + "/photos/a.jpg", "changed a");
  WriteFile(src_ + "/notes.txt", "changed notes");
  RunShell("touch -t 202101021030 photos/a.jpg notes.txt", src_);
  // No to All: neither is replaced. A kept entry could still give its name to the new file
  // (the duplicate dialog); Skip All ends that for the run.
  ui_.replace_answers = {TReplaceAnswer::kNoToAll};
  ui_.duplicate_answers = {{TDuplicateAnswer::kSkipAll, ""}};
  AnswerAdd({src_ + "/photos", src_ + "/notes.txt"});
  controller_->acAddExecute();
  EXPECT_EQ(ui_.replace_questions.size(), 1u);
  EXPECT_EQ(ui_.duplicate_entries.size(), 1u);
  EXPECT_EQ(ui_.Texts(), Texts{"No files were added or updated."});
  EXPECT_EQ(ui_.replace_questions[0], "Do you want to replace this file:\r   photos/a.jpg\r   Size: 2000 bytes    "
                                      "Date: 2020-01-02 10:30\r\rWith this file ?\r   " +
                                          src_ + "/photos/a.jpg\r   Size: 9 bytes    Date: 2021-01-02 10:30");

  // The next run asks again; Yes to All replaces both.
  ui_.messages.clear();
  ui_.replace_questions.clear();
  ui_.replace_answers = {TReplaceAnswer::kYesToAll};
  AnswerAdd({src_ + "/photos", src_ + "/notes.txt"});
  controller_->acAddExecute();
  EXPECT_EQ(ui_.replace_questions.size(), 1u);
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\rFiles Compressed: 2"});
  EXPECT_EQ(RunShell("unzip -p '" + zip + "' notes.txt").out, "changed notes");
}

TEST_F(AddFlowTest, DuplicateNamesAreCheckedBeforeTheEntryIsRenamed) {
  const std::string zip = MakeArchive();
  WriteFile(src_ + "/notes.txt", "other notes");
  ui_.replace_answers = {TReplaceAnswer::kNo};
  ui_.duplicate_answers = {{TDuplicateAnswer::kRename, ""},
                           {TDuplicateAnswer::kRename, "notes.txt"},
                           {TDuplicateAnswer::kRename, "notes-old.txt"}};
  AnswerAdd({src_ + "/notes.txt"});
  controller_->acAddExecute();
  EXPECT_EQ(ui_.Texts(), (Texts{"In order to rename the file, you must enter a valid file name.",
                                "In order to change the file name, you must enter \r\na file name that is "
                                "different from the original file.",
                                "Adding files completed.\rFiles Compressed: 1"}));
  EXPECT_EQ(ZipNames(zip), (Texts{"notes-old.txt", "notes.txt", "photos/2024/b.jpg", "photos/a.jpg"}));
  EXPECT_EQ(RunShell("unzip -p '" + zip + "' notes.txt").out, "other notes");
}

TEST_F(AddFlowTest, FreshenAndUpdateReplaceOnlyNewerFilesWithoutAsking) {
  const std::string zip = MakeArchive();
  WriteFile(src_ + "/photos/a.jpg", "newer a");
  RunShell("touch -t 202101021030 photos/a.jpg", src_);
  WriteFile(src_ + "/new.txt", "new");
  TAddOptions freshen;
  freshen.action = TAddAction::kFreshen;
  AnswerAdd({src_ + "/photos", src_ + "/new.txt"}, freshen);
  controller_->acAddExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\r1 file added or updated."});
  EXPECT_EQ(ZipNames(zip).size(), 3u);

  ui_.messages.clear();
  WriteFile(src_ + "/notes.txt", "older, same name");
  RunShell("touch -t 201901021030 notes.txt", src_);
  TAddOptions update;
  update.action = TAddAction::kUpdate;
  AnswerAdd({src_ + "/new.txt", src_ + "/notes.txt"}, update);
  controller_->acAddExecute();
  EXPECT_TRUE(ui_.replace_questions.empty());
  EXPECT_TRUE(ui_.duplicate_entries.empty());
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\r1 file added or updated."});
  EXPECT_EQ(RunShell("unzip -p '" + zip + "' notes.txt").out, "notes");
}

TEST_F(AddFlowTest, PasswordsAreSetTwiceNeverShownAndBelongToOneArchive) {
  const std::string zip = MakeArchive();
  ui_.add_answers.push_back([&](TAddChoice& c) {
    c.files = {src_ + "/new.txt"};
    c.password = TPasswordChange::kSet;
    c.new_password = "s3cret";
    c.options.encryption = enAes256;
  });
  WriteFile(src_ + "/new.txt", "protected");
  controller_->acAddExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\rFiles Compressed: 1"});
  EXPECT_EQ(controller_->SessionPassword(), "s3cret");
  EXPECT_EQ(ZipNames(zip), (Texts{"new.txt [locked]", "notes.txt", "photos/2024/b.jpg", "photos/a.jpg"}));
  // The Password dialog is told only that one is set.
  controller_->acPasswordExecute();
  EXPECT_EQ(ui_.password_set_shown, std::vector<bool>{true});
  ui_.password_edits = {{TPasswordChange::kClear, ""}};
  controller_->acPasswordExecute();
  EXPECT_EQ(controller_->SessionPassword(), "");
  ui_.password_edits = {{TPasswordChange::kSet, "again"}};
  controller_->acPasswordExecute();
  EXPECT_EQ(controller_->SessionPassword(), "again");
  // The same archive listed again keeps it; another archive, even one only added to, does not
  // get it.
  controller_->OpenChosenFile(zip);
  EXPECT_EQ(controller_->SessionPassword(), "again");
  EXPECT_EQ(controller_->CmdAddDefault(tmp_ / "other.zip", {src_ + "/notes.txt"}, false), 1);
  EXPECT_EQ(controller_->SessionPassword(), "");
  EXPECT_EQ(ZipNames(tmp_ / "other.zip"), Texts{"notes.txt"});
}

TEST_F(AddFlowTest, APasswordForATypeThatCannotCarryOneIsWarnedAbout) {
  ui_.new_archive_names = {tmp_ / "t.tar"};
  ui_.add_answers.push_back([&](TAddChoice& c) {
    c.files = {src_ + "/notes.txt"};
    c.password = TPasswordChange::kSet;
    c.new_password = "s3cret";
  });
  controller_->acNewArchiveExecute();  // the warning closed: No
  const std::string warning =
      "A password is set, but TAR archives cannot protect files with a password: the files would be stored "
      "without one.\r\rAdd them without a password?";
  EXPECT_EQ(ui_.Texts(), Texts{warning});
  EXPECT_EQ(ui_.messages[0].kind, TMsgKind::mkWarning);
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "t.tar"));
}

TEST_F(AddFlowTest, MoveKeepsASourceTheTrashRefusesAndSaysSo) {
  const std::string zip = MakeArchive();
  // A trash that cannot be made: its folder would lie below a file.
  WriteFile(tmp_ / "blocker", "");
  ::setenv("XDG_DATA_HOME", (tmp_ / "blocker/data").c_str(), 1);
  WriteFile(src_ + "/move-me.txt", "move me");
  TAddOptions move;
  move.action = TAddAction::kMove;
  AnswerAdd({src_ + "/move-me.txt"}, move);
  controller_->acAddExecute();
  if (!std::filesystem::exists(src_ + "/move-me.txt")) GTEST_SKIP() << "this file system's own trash took it";
  EXPECT_EQ(ui_.Texts(),
            Texts{"Adding files completed with problems: 1 added, 0 failed, 1 not moved (see View Last Output)."});
  EXPECT_NE(controller_->LastOutput().find(src_ + "/move-me.txt"), std::string::npos);
  EXPECT_EQ(ZipNames(zip).size(), 4u);
}

TEST_F(AddFlowTest, DroppedFilesGoToTheOpenArchiveOrANewOne) {
  // None open: the save dialog starts in the first item's folder.
  ui_.new_archive_names = {tmp_ / "dropped.zip"};
  AnswerAdd({});
  controller_->DropFiles({src_ + "/photos"});
  EXPECT_EQ(ui_.new_archive_folders, Texts{src_});
  ASSERT_EQ(ui_.add_requests.size(), 1u);
  EXPECT_EQ(ui_.add_requests[0].files, Texts{src_ + "/photos"});
  EXPECT_EQ(ZipNames(tmp_ / "dropped.zip"), (Texts{"photos/2024/b.jpg", "photos/a.jpg"}));
  // Open: straight to its Add dialog.
  ui_.messages.clear();
  AnswerAdd({});
  controller_->DropFiles({src_ + "/notes.txt"});
  EXPECT_EQ(ui_.new_archive_folders.size(), 1u);
  EXPECT_EQ(ui_.Texts(), Texts{"Adding files completed.\rFiles Compressed: 1"});
  EXPECT_EQ(controller_->View().RowCount(), 3);
}

TEST_F(AddFlowTest, CmdAddMakesTheArchiveItsNameAsksFor) {
  EXPECT_EQ(controller_->CmdAddDefault(tmp_ / "cmd", {src_ + "/photos"}, false), 2);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_EQ(ZipNames(tmp_ / "cmd.zip"), (Texts{"photos/2024/b.jpg", "photos/a.jpg"}));
  EXPECT_EQ(controller_->CmdAddDefault(tmp_ / "cmd.zip", {src_ + "/notes.txt"}, true), 1);
  EXPECT_EQ(ZipNames(tmp_ / "cmd.zip").size(), 3u);
  EXPECT_EQ(controller_->CmdAddDefault(tmp_ / "cmd.zip", {src_ + "/gone"}, true), -1);
  EXPECT_EQ(ui_.Texts(), (Texts{"Adding files completed.\rFiles Compressed: 1", "None of the files to add exist."}));
}

}  // namespace
}  // namespace orvix::app
