// The extract, delete and drag-out flows driven through the scripted user interface: which
// entries each takes (exact names), where the files go, the overwrite and password questions,
// and every message the person sees.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/main_controller.h"
#include "app/tests/controller_test.h"
#include "app/working_folder.h"
#include "platform/temp_files.h"
#include "tests/support/folder_paths.h"
#include "tests/support/shell.h"
#include "tests/support/wrong_password.h"

namespace orvix::app {
namespace {

namespace fs = std::filesystem;
using orvix::testing::FilesBelow;
using orvix::testing::ReadText;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using Texts = std::vector<std::string>;
using Names = std::set<std::string>;

constexpr const char* kCompleted2 = "Extraction completed.\r\n\r\nFiles Extracted: 2";


class ExtractFlowTest : public testing::ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    controller_->SetWorkingFolder(tmp_.path().string());
  }

  // Names that are masks elsewhere, and two that differ only in case; one entry in a folder.
  std::string MakeZip(const std::string& name = "names.zip", const std::string& extra = "") {
    const std::string zip = tmp_ / name;
    EXPECT_EQ(RunShell("python3 -c 'import sys,zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                       "for n in [\"Report*.txt\", \"Report-final.txt\", \"readme\", \"README\", \"a?.log\", "
                       "\"ab.log\", \"sub/deep.txt\"" + extra + "]: z.writestr(n, \"data of \" + n)\n"
                       "z.close()' '" + zip + "'")
                  .status,
              0);
    return zip;
  }
  void Open(const std::string& zip) {
    controller_->OpenChosenFile(zip);
    ASSERT_EQ(controller_->ArchiveFile(), zip);
    ui_.messages.clear();
  }
  void Select(const Names& names) {
    TArchiveView& view = controller_->View();
    view.SelectAll(false);
    for (int row = 0; row < view.RowCount(); ++row)
      if (names.contains(view.FullName(row))) view.SetSelected(row, true);
    ASSERT_EQ(view.SelectedCount(), static_cast<int>(names.size()));
  }
  Names Stored(const std::string& zip) {
    Names out;
    std::istringstream lines(RunShell("zipinfo -1 '" + zip + "'").out);
    for (std::string line; std::getline(lines, line);) out.insert(line);
    return out;
  }
  // The Extract dialog's answer: these options, Extract clicked.
  void Answer(TExtractOptions options) {
    ui_.extract_answers.push_back([options](TExtractOptions& o) {
      o = options;
      return true;
    });
  }
  TExtractOptions To(const fs::path& folder, TExtractScope scope,
                     TOverwriteChoice overwrite = TOverwriteChoice::kConfirm) {
    TExtractOptions o;
    o.destination = folder.string();
    o.scope = scope;
    o.overwrite = overwrite;
    return o;
  }

  TempDir tmp_;
};

TEST_F(ExtractFlowTest, EachScopeTakesExactlyItsEntries) {
  Open(MakeZip());
  Select({"Report*.txt", "readme"});

  TExtractOptions selected = To(tmp_.path() / "sel", TExtractScope::kSelected);
  selected.open_folder = true;
  Answer(selected);
  controller_->acExtractExecute();
  ASSERT_EQ(ui_.extract_dialogs.size(), 1u);
  EXPECT_EQ(ui_.extract_dialogs[0].first.selected_rows, 2);
  EXPECT_EQ(ui_.extract_dialogs[0].first.shown_rows, 7);
  EXPECT_EQ(ui_.extract_dialogs[0].second.scope, TExtractScope::kSelected) << "rows are selected";
  EXPECT_EQ(FilesBelow(tmp_.path() / "sel"), (Names{"Report*.txt", "readme"}));
  EXPECT_EQ(ui_.Texts(), Texts{kCompleted2});
  EXPECT_EQ(ui_.opened_folders, Texts{tmp_ / "sel"});
  EXPECT_EQ(controller_->WorkingFolder(), tmp_ / "sel");

  // The root folder of the tree shows the root's entries only: "Files shown in the list" is
  // those rows, "Whole archive" every entry.
  controller_->SelectTreeNode(1);
  ASSERT_EQ(controller_->View().RowCount(), 6);
  Answer(To(tmp_.path() / "shown", TExtractScope::kShown));
  Answer(To(tmp_.path() / "whole", TExtractScope::kWhole));
  controller_->acExtractExecute();
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.extract_dialogs[1].second.scope, TExtractScope::kWhole) << "nothing selected";
  EXPECT_EQ(FilesBelow(tmp_.path() / "shown"),
            (Names{"Report*.txt", "Report-final.txt", "readme", "README", "a?.log", "ab.log"}));
  EXPECT_EQ(FilesBelow(tmp_.path() / "whole"),
            (Names{"Report*.txt", "Report-final.txt", "readme", "README", "a?.log", "ab.log", "sub/deep.txt"}));
  EXPECT_EQ(ReadText(tmp_.path() / "whole/README"), "data of README");

  // Without stored folders the entry lands in the destination itself.
  controller_->SelectTreeNode(0);
  Select({"sub/deep.txt"});
  TExtractOptions flat = To(tmp_.path() / "flat", TExtractScope::kSelected);
  flat.use_stored_dirs = false;
  Answer(flat);
  controller_->acExtractExecute();
  EXPECT_EQ(FilesBelow(tmp_.path() / "flat"), (Names{"deep.txt"}));
  EXPECT_EQ(ui_.Texts().back(), "Extraction completed.\r\n\r\nFiles Extracted: 1");
}

TEST_F(ExtractFlowTest, DestinationsStartAtTheWorkingFolderAndTheProcessNeverMoves) {
  Open(MakeZip());
  const std::string cwd = platform::CurrentDir();
  const fs::path home = tmp_.path() / "home";
  fs::create_directories(home);
  const char* old_home = getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
  Select({"readme"});

  TExtractOptions o = To("", TExtractScope::kSelected);
  Answer(o);  // empty: refused, and the dialog comes back
  o.destination = "  ";
  Answer(o);
  o.destination = "~/got";
  Answer(o);
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), (Texts{"You must enter a valid directory to extract to.",
                                "You must enter a valid directory to extract to.",
                                "Extraction completed.\r\n\r\nFiles Extracted: 1"}));
  EXPECT_EQ(FilesBelow(home / "got"), (Names{"readme"}));

  // A relative destination starts from the working folder, which is now ~/got.
  o.destination = "../rel/./x";
  Answer(o);
  controller_->acExtractExecute();
  EXPECT_EQ(FilesBelow(home / "rel/x"), (Names{"readme"}));
  EXPECT_EQ(platform::CurrentDir(), cwd);
  EXPECT_FALSE(fs::exists(home / "got/~")) << "no folder named ~";

  // A folder that cannot be made (a file is in the way).
  std::ofstream(tmp_.path() / "file") << "x";
  ui_.messages.clear();
  Answer(To(tmp_.path() / "file/below", TExtractScope::kSelected));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Unable to create the directory. Extraction aborted."});

  // Cancel in the dialog: nothing happens.
  ui_.messages.clear();
  controller_->acExtractExecute();
  EXPECT_TRUE(ui_.messages.empty());
  if (old_home) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");

  // CmdExtract without a dialog: an empty destination is an error, not the working folder.
  ui_.messages.clear();
  EXPECT_FALSE(controller_->CmdExtract(controller_->ArchiveFile(), "", false, true).ran);
  EXPECT_EQ(ui_.Texts(), Texts{"You must enter a valid directory to extract to."});
  ui_.messages.clear();
  const auto all = controller_->CmdExtract(controller_->ArchiveFile(), (tmp_ / "cmd"), true, true);
  EXPECT_TRUE(all.Clean());
  EXPECT_EQ(all.done, 7);
  EXPECT_EQ(FilesBelow(tmp_.path() / "cmd").size(), 7u);
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction completed.\r\n\r\nFiles Extracted: 7"});
  EXPECT_EQ(ui_.opened_folders, Texts{tmp_ / "cmd"});
}

TEST_F(ExtractFlowTest, OverwriteQuestionRenameAndItsAnswers) {
  Open(MakeZip());
  const fs::path out = tmp_.path() / "out";
  fs::create_directories(out);
  for (const char* name : {"readme", "README", "ab.log", "taken"}) std::ofstream(out / name) << "old";

  // readme: Rename to "taken" (exists: asked again), then to "fresh"; README: No; ab.log: Yes.
  ui_.overwrite_answers = {TOverwriteAnswer::kRename, TOverwriteAnswer::kRename, TOverwriteAnswer::kNo,
                           TOverwriteAnswer::kYes};
  ui_.inputs = {"taken", "fresh"};
  TExtractOptions o = To(out, TExtractScope::kWhole);
  o.open_folder = true;
  Answer(o);
  controller_->acExtractExecute();
  ASSERT_EQ(ui_.overwrite_calls.size(), 4u);
  EXPECT_EQ(ui_.overwrite_calls[0].existing.name, out / "readme");
  EXPECT_EQ(ui_.overwrite_calls[0].existing.size, 3);
  EXPECT_FALSE(ui_.overwrite_calls[0].existing.date.empty());
  EXPECT_EQ(ui_.overwrite_calls[0].incoming.name, "readme");
  EXPECT_EQ(ui_.overwrite_calls[0].incoming.size, 14);
  EXPECT_EQ(ui_.overwrite_calls[1].existing.name, out / "taken") << "the renamed target exists: asked again";
  EXPECT_EQ(ui_.overwrite_calls[2].existing.name, out / "README");
  EXPECT_EQ(ui_.overwrite_calls[3].existing.name, out / "ab.log");
  EXPECT_EQ(ui_.input_captions, (Texts{"Rename File", "Rename File"}));
  EXPECT_EQ(ReadText(out / "readme"), "old");
  EXPECT_EQ(ReadText(out / "taken"), "old");
  EXPECT_EQ(ReadText(out / "fresh"), "data of readme");
  EXPECT_EQ(ReadText(out / "README"), "old");
  EXPECT_EQ(ReadText(out / "ab.log"), "data of ab.log");
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction completed with problems: 6 extracted, 0 failed, 1 skipped (see View "
                               "Last Output)."});
  EXPECT_TRUE(ui_.opened_folders.empty()) << "no folder is opened after problems";

  // A renamed path is kept inside the destination.
  ui_.messages.clear();
  Select({"readme"});
  ui_.overwrite_answers = {TOverwriteAnswer::kRename};
  ui_.inputs = {"../escaped"};
  Answer(To(out, TExtractScope::kSelected));
  controller_->acExtractExecute();
  EXPECT_FALSE(fs::exists(tmp_.path() / "escaped"));
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction failed (see View Last Output)."});

  // Never and Always answer without a question; a closed question (no answer) keeps the file.
  ui_.overwrite_calls.clear();
  Select({"readme", "README"});
  Answer(To(out, TExtractScope::kSelected, TOverwriteChoice::kNever));
  controller_->acExtractExecute();
  EXPECT_EQ(ReadText(out / "README"), "old");
  Answer(To(out, TExtractScope::kSelected));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.overwrite_calls.size(), 2u);
  EXPECT_EQ(ReadText(out / "README"), "old");
  Answer(To(out, TExtractScope::kSelected, TOverwriteChoice::kAlways));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.overwrite_calls.size(), 2u);
  EXPECT_EQ(ReadText(out / "README"), "data of README");

  // Yes to All answers the rest; Cancel stops the run and says so.
  std::ofstream(out / "readme") << "old";
  std::ofstream(out / "README") << "old";
  ui_.messages.clear();
  ui_.overwrite_answers = {TOverwriteAnswer::kYesToAll};
  Answer(To(out, TExtractScope::kSelected));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.overwrite_calls.size(), 3u);
  EXPECT_EQ(ReadText(out / "README"), "data of README");
  ui_.overwrite_answers = {TOverwriteAnswer::kCancel};
  Answer(To(out, TExtractScope::kSelected));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts().back(), "Extraction cancelled.\r\n\r\nFiles Extracted: 0");
}

TEST_F(ExtractFlowTest, AFailedExtractionNeverSaysItCompleted) {
  // Two stored entries; the second's data is damaged, so its CRC fails.
  const std::string zip = tmp_ / "bad.zip";
  ASSERT_EQ(RunShell("python3 -c 'import sys,zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                     "z.writestr(\"good.txt\", \"GOODGOOD\"); z.writestr(\"bad.txt\", \"BADBADBAD\"); z.close()\n"
                     "d = open(sys.argv[1], \"rb\").read().replace(b\"BADBADBAD\", b\"XADBADBAD\")\n"
                     "open(sys.argv[1], \"wb\").write(d)' '" + zip + "'")
                .status,
            0);
  Open(zip);
  TExtractOptions o = To(tmp_.path() / "out", TExtractScope::kWhole);
  o.open_folder = true;
  Answer(o);
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction completed with problems: 1 extracted, 1 failed, 0 skipped (see View "
                               "Last Output)."});
  EXPECT_NE(controller_->LastOutput().find("File fails CRC check"), std::string::npos);
  EXPECT_TRUE(ui_.opened_folders.empty());

  ui_.messages.clear();
  Select({"bad.txt"});
  Answer(To(tmp_.path() / "out2", TExtractScope::kSelected));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction failed (see View Last Output)."});
  EXPECT_EQ(ui_.messages[0].kind, TMsgKind::mkError);
  EXPECT_FALSE(fs::exists(tmp_.path() / "out2/bad.txt"));

  // The archive vanished meanwhile: said, and nothing claims success.
  ui_.messages.clear();
  fs::remove(zip);
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"The currently open archive file no longer exist. It may \r\nhave been moved or "
                               "deleted by another program."});
}

TEST_F(ExtractFlowTest, PasswordAskedOncePerArchiveAndAWrongOneFails) {
  const fs::path src = tmp_.path() / "src";
  fs::create_directories(src);
  std::ofstream(src / "secret.txt") << "hidden words";
  ASSERT_TRUE(orvix::testing::MakeRefusingArchive("zip -q -P right ../locked.zip secret.txt", src,
                                                  tmp_.path() / "locked.zip"));
  Open(tmp_ / "locked.zip");

  ui_.password_answer = "wrong";
  Answer(To(tmp_.path() / "w", TExtractScope::kWhole));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction failed (see View Last Output)."});
  EXPECT_FALSE(fs::exists(tmp_.path() / "w/secret.txt"));

  ui_.messages.clear();
  ui_.password_requests = 0;
  ui_.password_answer = "right";
  Answer(To(tmp_.path() / "r", TExtractScope::kWhole));
  controller_->acExtractExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Extraction completed.\r\n\r\nFiles Extracted: 1"});
  EXPECT_EQ(ui_.password_requests, 1);
  EXPECT_EQ(ReadText(tmp_.path() / "r/secret.txt"), "hidden words");

  // Another archive: the password typed for this one is not offered to it.
  EXPECT_EQ(controller_->SessionPassword(), "right");
  controller_->OpenChosenFile(MakeZip());
  EXPECT_EQ(controller_->SessionPassword(), "");
}

TEST_F(ExtractFlowTest, DeleteTakesExactlyTheSelectedEntriesAfterAnExplicitYes) {
  const std::string zip = MakeZip();
  Open(zip);
  Select({"Report*.txt", "readme", "a?.log"});
  const Names all = Stored(zip);

  // No, Cancel and a closed box change nothing.
  for (TMsgAnswer a : {TMsgAnswer::maNo, TMsgAnswer::maCancel}) {
    ui_.answers = {a};
    controller_->acDeleteExecute();
  }
  controller_->acDeleteExecute();
  EXPECT_EQ(ui_.Texts(), Texts(3, "Are you sure you want to\rDELETE the selected files ?"));
  EXPECT_EQ(Stored(zip), all);

  ui_.messages.clear();
  ui_.answers = {TMsgAnswer::maYes};
  controller_->acDeleteExecute();
  EXPECT_EQ(ui_.Texts(),
            (Texts{"Are you sure you want to\rDELETE the selected files ?", "3 files successfully deleted."}));
  EXPECT_EQ(Stored(zip), (Names{"Report-final.txt", "README", "ab.log", "sub/deep.txt"}));
  // The list is what the archive now holds.
  Names rows;
  for (int r = 0; r < controller_->View().RowCount(); ++r) rows.insert(controller_->View().FullName(r));
  EXPECT_EQ(rows, Stored(zip));

  ui_.messages.clear();
  controller_->View().SelectAll(false);
  controller_->acDeleteExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"No files were deleted because none were selected.\rTo delete files, please select "
                               "one or more files\rfirst."});

  // One row, and a writer that fails: the failure is said and the list shows the archive as it is.
  Select({"README"});
  ui_.messages.clear();
  {
    std::ofstream damage(zip, std::ios::binary | std::ios::in | std::ios::out);
    damage.seekp(-22, std::ios::end);
    damage << "garbage!";  // the end record's signature
  }
  ui_.answers = {TMsgAnswer::maYes};
  controller_->acDeleteExecute();
  ASSERT_GE(ui_.Texts().size(), 2u);
  EXPECT_EQ(ui_.Texts()[0], "Are you sure you want to\rDELETE the selected file ?");
  EXPECT_EQ(ui_.Texts()[1], "Deletion failed (see View Last Output).");
  EXPECT_FALSE(controller_->LastOutput().empty());
}

TEST_F(ExtractFlowTest, DeletingEveryEntryDeletesTheArchiveFileAfterAnExplicitYes) {
  const std::string zip = MakeZip();
  const std::string kAskWhole =
      "Deleting all the files in the archive will delete the\r\nwhole archive. Do you want to proceed ?";
  Open(zip);
  const Names all = Stored(zip);

  // Every row the filter shows is not every entry: an ordinary delete of those rows.
  controller_->ApplyFilter("*.log", false);
  Select({"a?.log", "ab.log"});
  ui_.answers = {TMsgAnswer::maNo};
  controller_->acDeleteExecute();
  EXPECT_EQ(ui_.Texts(), Texts{"Are you sure you want to\rDELETE the selected files ?"});
  controller_->RemoveFilter();

  // No, and a box closed without an answer, keep the archive.
  controller_->View().SelectAll(true);
  ui_.messages.clear();
  ui_.answers = {TMsgAnswer::maNo};
  controller_->acDeleteExecute();
  controller_->acDeleteExecute();
  EXPECT_EQ(ui_.Texts(), Texts(2, kAskWhole));
  EXPECT_EQ(Stored(zip), all);
  EXPECT_EQ(controller_->ArchiveFile(), zip);

  ui_.messages.clear();
  ui_.answers = {TMsgAnswer::maYes};
  controller_->acDeleteExecute();
  EXPECT_EQ(ui_.Texts(), (Texts{kAskWhole, "File has been successfully deleted."}));
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_EQ(controller_->ArchiveFile(), "");
  EXPECT_EQ(controller_->View().RowCount(), 0);
}

TEST_F(ExtractFlowTest, DragOutExtractsTheSelectionIntoAPrivateFolder) {
  Open(MakeZip());
  Select({"a?.log", "sub/deep.txt"});
  const std::vector<std::string> paths = controller_->ExtractSelectionForDrag();
  ASSERT_EQ(paths.size(), 2u);
  const fs::path folder = fs::path(paths[0]).parent_path();
  // Each row's own file, not the folder it was stored in.
  EXPECT_EQ(paths, (std::vector<std::string>{folder / "a?.log", folder / "sub/deep.txt"}));
  EXPECT_EQ(FilesBelow(folder), (Names{"a?.log", "sub/deep.txt"}));
  EXPECT_EQ(controller_->TempFolders().back(), folder.string());
  EXPECT_TRUE(ui_.messages.empty()) << "a drag says nothing when all went well";

  controller_->View().SelectAll(false);
  EXPECT_TRUE(controller_->ExtractSelectionForDrag().empty());
}

TEST(WorkingFolder, TypedPathsResolve) {
  struct Case {
    const char* typed;
    std::optional<std::string> want;
  } cases[] = {
      {"", std::nullopt},          {"   ", std::nullopt},          {"out", "/w/d/out"},
      {"./a/../b", "/w/d/b"},      {"../up", "/w/up"},             {"~", "/h"},
      {"~/x/y", "/h/x/y"},         {"~x", "/w/d/~x"},              {"/abs/", "/abs"},
      {"/../..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveTypedPath(c.typed, "/w/d", "/h"), c.want) << c.typed;
}

}  // namespace
}  // namespace orvix::app
