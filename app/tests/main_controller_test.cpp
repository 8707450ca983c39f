/*
 * Drives TMainController through the fixture's fake UI, settings store and recent-file list,
 * checking what it shows rather than a real window. Most tests first build a real ZIP with the zip
 * tool, open it, then check rows, sorting, the folder tree, filters, selection, find, enabling
 * rules, command dispatch, error and password events, cancelling and temporary folders. The fake
 * UI records output such as messages, captions, panels and enabled actions, and also hands out
 * queued answers such as chosen files, input texts and message replies. Each test therefore fills
 * those queues before the call that reads them. A few tests build a second controller on the same
 * store and list to check what survives a restart.
 */
#include "app/main_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/archive_rules.h"
#include "app/main_commands.h"
#include "app/tests/controller_test.h"
#include "engine/core/messages.h"
#include "platform/temp_files.h"
#include "tests/support/shell.h"

namespace orvix::app {
namespace {

using orvix::testing::FakeMainUi;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using Texts = std::vector<std::string>;

// Adds to the shared controller fixture a private temporary directory, a builder for the sample
// archive and helpers that read the view's cells in row order.
class MainControllerTest : public testing::ControllerTest {
 protected:

  // A small archive with a root, two folders and one nested folder; fixed dates, so sorting and
  // find have something to tell apart.
  std::string MakeSampleZip() {
    const auto& d = tmp_.path();
    // Both "docs" and "Docs" are created, so on a case-sensitive file system the archive holds two
    // folders whose names differ only in case.
    std::filesystem::create_directories(d / "src/docs/deep");
    std::filesystem::create_directories(d / "src/Docs");
    auto write = [&](const std::string& name, size_t size, const char* stamp) {
      std::ofstream(d / "src" / name) << std::string(size, 'x');
      // touch -t takes CCYYMMDDhhmm, so "202001021030" gives 2020-01-02 10:30, the text the Date
      // column is expected to show.
      RunShell("touch -t " + std::string(stamp) + " 'src/" + name + "'", d);
    };
    write("alpha.txt", 3000, "202001021030");
    write("Bravo.doc", 10, "202103040500");
    write("charlie.bin", 70000, "201912312359");
    write("SETUP.EXE", 1, "202001021030");
    write("docs/delta.txt", 500, "202206070800");
    write("docs/deep/echo.TXT", 20, "202206070900");
    write("Docs/foxtrot.txt", 5, "202206080800");
    const std::string zip = tmp_ / "sample.zip";
    // Entries are listed one by one, so their order in the archive, and with it the file offsets,
    // is the same on every run; -X leaves out extra file attributes.
    EXPECT_EQ(RunShell("cd src && zip -q -X -r ../sample.zip alpha.txt Bravo.doc charlie.bin SETUP.EXE "
                       "docs/delta.txt docs/deep/echo.TXT Docs/foxtrot.txt",
                       d)
                  .status,
              0);
    return zip;
  }

  // Walks the rows in the view's current order, so the result reflects both the active sort and
  // the active folder or filter.
  Texts Column(TColumnId id) {
    Texts t;
    for (int i = 0; i < controller_->View().RowCount(); ++i) t.push_back(controller_->View().CellText(i, id));
    return t;
  }
  Texts Names() { return Column(TColumnId::FileName); }

  TempDir tmp_;
};

TEST(CommandLine, OneArchiveOrUsage) {
  // No argument is a valid start with no archive; an unknown switch such as "-e" asks for the
  // usage text.
  EXPECT_FALSE(ParseCommandLine({}).usage);
  EXPECT_EQ(ParseCommandLine({"a.zip"}).archive, "a.zip");
  EXPECT_TRUE(ParseCommandLine({"-e", "a.zip"}).usage);
  EXPECT_NE(UsageText().find("orvix [ARCHIVE]"), std::string::npos);
}

TEST_F(MainControllerTest, OpensAnArchiveWithRowsColumnsTotalsAndRecentFile) {
  const std::string zip = MakeSampleZip();
  // The fake open dialog returns this path, so acOpenArchiveExecute opens the sample without a
  // real dialog.
  ui_.chosen_files = {zip};
  controller_->acOpenArchiveExecute();
  // On failure this prints the first message that appeared, which names the reason the open went
  // wrong.
  ASSERT_TRUE(ui_.messages.empty()) << ui_.messages[0].text;
  EXPECT_EQ(ui_.caption, "Orvix - " + zip);
  // All seven entries are listed, whatever their folder, because a freshly opened archive shows
  // every file.
  EXPECT_EQ(controller_->View().RowCount(), 7);
  // Sorted by name, case-insensitive.
  EXPECT_EQ(Names(), (Texts{"alpha.txt", "Bravo.doc", "charlie.bin", "delta.txt", "echo.TXT", "foxtrot.txt",
                            "SETUP.EXE"}));
  EXPECT_EQ(controller_->View().CellText(0, TColumnId::Date), "2020-01-02 10:30");
  EXPECT_EQ(controller_->View().CellText(0, TColumnId::Unpacked), "3000");
  EXPECT_EQ(controller_->View().CellText(0, TColumnId::Method), "DeflateN");
  EXPECT_EQ(controller_->View().CellText(4, TColumnId::Folder), "docs/deep/");
  const TItemData item = controller_->View().ItemData(4);
  // The Folder column keeps its trailing slash, so the item's path joined to its caption rebuilds
  // the full entry name.
  EXPECT_EQ(item.Path + controller_->View().Caption(4), "docs/deep/echo.TXT");
  EXPECT_EQ(controller_->InstallProgram(), "SETUP.EXE");
  EXPECT_EQ(mru_->Items(), Texts{zip});

  EXPECT_EQ(ui_.panels.type_name, "ZIP");
  EXPECT_EQ(ui_.panels.count, "7 files");
  // The unpacked sizes add up to 3000 + 10 + 70000 + 1 + 500 + 20 + 5 = 73536 bytes, and 73536 /
  // 1048576 is about 0.070, hence "0.07 MB".
  EXPECT_EQ(ui_.panels.unpacked, "Unpacked: 0.07 MB");
  EXPECT_EQ(ui_.led, TLedColor::lcLime);
  EXPECT_TRUE(ui_.actions[acCloseArchive]);
  EXPECT_TRUE(ui_.actions[acFind]);
  // Find Next stays off until a search has been made.
  EXPECT_FALSE(ui_.actions[acFindNext]);
  EXPECT_TRUE(ui_.actions[acExtract]);

  controller_->acCloseArchiveExecute();
  EXPECT_EQ(ui_.caption, "Orvix");
  EXPECT_EQ(controller_->View().RowCount(), 0);
  // After closing, the panels return to their empty state and the row count shows zero files.
  EXPECT_EQ(ui_.panels, (TStatusPanels{"", "0%", 0, "0 files", "", ""}));
  EXPECT_FALSE(ui_.actions[acCloseArchive]);
}

TEST_F(MainControllerTest, SortsByEveryColumnByItsValue) {
  controller_->OpenChosenFile(MakeSampleZip());
  auto& view = controller_->View();
  for (const TColumnInfo& c : kColumns) {
    controller_->SortByMenu(c.id);
    for (int i = 1; i < view.RowCount(); ++i) {
      // Each column orders by its own value; spot-check that no adjacent pair is inverted.
      const std::string a = view.CellText(i - 1, c.id), b = view.CellText(i, c.id);
      // These columns hold numbers, so the pair is compared by value; as text, "10" would sort
      // after "3000".
      if (c.id == TColumnId::Packed || c.id == TColumnId::Unpacked || c.id == TColumnId::FileOffset ||
          c.id == TColumnId::Ratio) {
        EXPECT_LE(std::stoll(a), std::stoll(b)) << c.caption;
      } else {
        EXPECT_LE(CompareTextNoCase(a, b), 0) << c.caption << ": " << a << " > " << b;
      }
    }
  }
  controller_->SortByHeader(TColumnId::Unpacked);
  controller_->SortByHeader(TColumnId::Unpacked);  // again: reversed
  // Reversed by unpacked size: charlie.bin (70000 bytes) comes first and SETUP.EXE (1 byte) last.
  EXPECT_EQ(Names().front(), "charlie.bin");
  EXPECT_EQ(Names().back(), "SETUP.EXE");
  controller_->SortByMenu(TColumnId::Unpacked);  // the menu keeps the direction
  EXPECT_EQ(Names().front(), "charlie.bin");
  // Sizes compare as numbers, not texts ("10" before "3000" before "70000").
  controller_->SortByHeader(TColumnId::Date);
  // A header click on a different column sorts ascending, so the oldest entry, stamped 2019-12-31,
  // leads.
  EXPECT_EQ(Names().front(), "charlie.bin");  // 2019
}

TEST_F(MainControllerTest, SortingFollowsColumnIdentityWhenColumnsAreHidden) {
  // With the Date column hidden, the sort menu is rebuilt from the columns still shown, so menu
  // index 1 now holds Packed.
  controller_->Settings().ColDate = false;
  controller_->View().GenerateColumns(controller_->Settings());
  const auto menu = controller_->View().GenerateSortMenu();
  ASSERT_GE(menu.size(), 2u);
  EXPECT_EQ(menu[1].first, "Packed");
  EXPECT_EQ(menu[1].second, TColumnId::Packed);
  controller_->OpenChosenFile(MakeSampleZip());
  controller_->SortByMenu(menu[1].second);
  // Sorting uses the column id carried by the menu entry, not its position, so the entries come
  // out in packed-size order with the one-byte SETUP.EXE first.
  EXPECT_EQ(Names().front(), "SETUP.EXE");
  EXPECT_EQ(Names().back(), "charlie.bin");
}

TEST_F(MainControllerTest, TreeNavigationAndFilterKeepToTheChosenFolder) {
  controller_->OpenChosenFile(MakeSampleZip());
  const auto& nodes = controller_->View().Tree().Nodes();
  Texts texts;
  // Node 0 is the show-all entry, node 1 the archive root, and the folders follow with "deep"
  // nested under "docs".
  for (const auto& n : nodes) texts.push_back(n.text);
  // Folders compare byte for byte: "docs" and "Docs" are two folders.
  EXPECT_EQ(texts, (Texts{"Show All Files", "sample.zip (Root)", "docs", "deep", "Docs"}));
  EXPECT_EQ(nodes[0].data.IsShowAll, 1);
  EXPECT_EQ(nodes[3].data.FolderPath, "docs/deep");
  // The parent field is a node index: "deep" hangs under node 2, "docs".
  EXPECT_EQ(nodes[3].parent, 2);

  controller_->SelectTreeNode(1);  // root: only entries without folder
  EXPECT_EQ(Names(), (Texts{"alpha.txt", "Bravo.doc", "charlie.bin", "SETUP.EXE"}));
  EXPECT_EQ(ui_.panels.count, "4 files");
  controller_->SelectTreeNode(2);
  // The current folder ends in a slash, the same form the Folder column uses.
  EXPECT_EQ(controller_->CurrentFolder(), "docs/");
  // Only direct entries of the folder are listed: echo.TXT sits in docs/deep and is left out.
  EXPECT_EQ(Names(), Texts{"delta.txt"});
  controller_->SelectTreeNode(4);
  EXPECT_EQ(Names(), Texts{"foxtrot.txt"});

  controller_->SelectTreeNode(1);
  controller_->ApplyFilter("*.txt", true);
  // The filter applies within the chosen folder, so of the root's four files only alpha.txt
  // matches "*.txt".
  EXPECT_EQ(Names(), Texts{"alpha.txt"});
  EXPECT_EQ(controller_->FilterHistory(), Texts{"*.txt"});
  EXPECT_EQ(controller_->View().Tree().Nodes().size(), 5u);  // the tree stays

  controller_->SelectTreeNode(0);  // Show All Files, filter still on
  // echo.TXT passes "*.txt" because masks compare without regard to case.
  EXPECT_EQ(Names(), (Texts{"alpha.txt", "delta.txt", "echo.TXT", "foxtrot.txt"}));
  controller_->RemoveFilter();
  // Removing the filter resets its text to "*.*" and shows all seven rows again.
  EXPECT_EQ(controller_->FilterText(), "*.*");
  EXPECT_EQ(controller_->View().RowCount(), 7);
}

TEST_F(MainControllerTest, SelectionCommandsFindAndSelectionTotals) {
  controller_->OpenChosenFile(MakeSampleZip());
  auto& view = controller_->View();
  // The queued text answers the Select Group input box.
  ui_.inputs = {"[a-c]*"};
  controller_->acSelectGroupExecute();
  EXPECT_EQ(ui_.input_captions.back(), "Select Group");
  EXPECT_EQ(view.SelectedCount(), 3);  // alpha, Bravo, charlie
  EXPECT_EQ(ui_.panels.count, "3 files");
  // Only the selection is counted: 3000 + 10 + 70000 = 73010 bytes, which also rounds to 0.07 MB.
  EXPECT_EQ(ui_.panels.unpacked, "Unpacked: 0.07 MB");
  controller_->acInvertSelectionExecute();
  // Inverting three of seven selected rows leaves the other four selected.
  EXPECT_EQ(view.SelectedCount(), 4);
  controller_->acDeselectAllExecute();
  EXPECT_EQ(ui_.panels.count, "7 files");  // no selection: the archive's totals
  controller_->acSelectAllExecute();
  EXPECT_EQ(view.SelectedCount(), 7);

  TFindCriteria by_day;
  by_day.mask = "*.txt";
  by_day.any_date = false;
  // The start time is later in the day than the end time, and the search still covers the whole of
  // 2022-06-07, so delta.txt (08:00) and echo.TXT (09:00) match while foxtrot.txt (06-08) does
  // not.
  by_day.date_from = {2022, 6, 7, 23, 59, 0};  // the same day in both pickers
  by_day.date_to = {2022, 6, 7, 0, 0, 0};
  controller_->acFindExecute(by_day);
  // Find selects only the match it lands on, not every match.
  EXPECT_EQ(view.SelectedCount(), 1);
  EXPECT_EQ(view.Caption(ui_.shown_row), "delta.txt");
  EXPECT_TRUE(ui_.actions[acFindNext]);
  controller_->acFindNextExecute();
  EXPECT_EQ(view.Caption(ui_.shown_row), "echo.TXT");
  controller_->acFindNextExecute();
  // Once the last match has been passed, Find Next reports that no more were found instead of
  // wrapping round.
  EXPECT_EQ(ui_.Texts().back(), "No more files matching your criteria were found.");

  TFindCriteria by_size;
  by_size.any_size = false;
  by_size.size_compare = 0;
  by_size.size_bytes = 64 * 1024;
  // In compare mode 0 against 64 * 1024 = 65536 bytes, the search lands on charlie.bin, the only
  // entry larger than that.
  controller_->acFindExecute(by_size);
  EXPECT_EQ(view.Caption(ui_.shown_row), "charlie.bin");
  by_size.size_compare = 2;
  by_size.size_bytes = 1;
  by_size.mask = "*.doc";
  // Bravo.doc is the only "*.doc" entry, at 10 bytes, and the test expects no match in mode 2
  // against 1 byte, so the first-search message appears.
  controller_->acFindExecute(by_size);
  EXPECT_EQ(ui_.Texts().back(), "No file matching your criteria was found.");
}

TEST_F(MainControllerTest, EnablingRulesPerArchiveType) {
  struct Case {
    TArcType type;
    bool sfx, password, add_delete, test, extract, comment;
  } cases[] = {
      {atZip, true, true, true, true, true, true},        {atZipExe, false, false, false, true, true, true},
      {atJar, true, true, true, true, true, false},       {atCab, false, false, false, true, true, false},
      {atGZip, false, false, false, true, true, false},  // writable, but no writer: disabled
      {atAceExe, false, false, false, true, true, false}, {atJarExe, false, false, false, true, false, false},
      {atLzh, true, false, true, true, true, false},      {atHA, false, false, false, false, false, false},
      {atNA, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Only the reader's archive type is changed, so each rule is judged on the type alone, without
    // opening an archive of that kind.
    controller_->Reader().SetArcType(c.type);
    EXPECT_EQ(controller_->RuleAllows(acMakeSFX), c.sfx) << ArcTypeMemberName(c.type);
    EXPECT_EQ(controller_->RuleAllows(acPassword), c.password) << ArcTypeMemberName(c.type);
    EXPECT_EQ(controller_->RuleAllows(acAdd), c.add_delete) << ArcTypeMemberName(c.type);
    EXPECT_EQ(controller_->RuleAllows(acDelete), c.add_delete) << ArcTypeMemberName(c.type);
    EXPECT_EQ(controller_->RuleAllows(acTest), c.test) << ArcTypeMemberName(c.type);
    EXPECT_EQ(controller_->RuleAllows(acExtract), c.extract) << ArcTypeMemberName(c.type);
    EXPECT_EQ(controller_->RuleAllows(acViewComment), c.comment) << ArcTypeMemberName(c.type);
    controller_->EnableMenus();
    // Nothing whose component is missing is enabled, whatever the type allows.
    for (const TActionInfo& info : kActions) {
      // Actions whose component is not built must stay off after EnableMenus, even when RuleAllows
      // says yes for this type.
      if (!info.built) {
        EXPECT_FALSE(ui_.actions[info.id]) << info.name;
      }
    }
  }
  // Without an open archive the archive commands are off, the always-on ones on.
  EXPECT_FALSE(controller_->RuleAllows(acSelectAll));
  EXPECT_TRUE(controller_->RuleAllows(acOpenArchive));
}

// A command row pointing at a neighbour's handler would pass every handler's own test and still
// do the wrong thing from the menu: each command, run through the table, must do its own work.
TEST_F(MainControllerTest, EveryBuiltCommandRunsItsOwnHandler) {
  for (const TActionInfo& info : kActions) {
    // The Sort menu only holds the sort entries; it has no handler of its own.
    EXPECT_EQ(CommandHandler(info.id) != nullptr, info.built && info.id != acSort) << info.name;
  }
  const std::string zip = MakeSampleZip();
  controller_->OpenChosenFile(zip);
  const TArchiveView& view = controller_->View();
  // A second component wired under the name "tunzip" reports its errors and progress to the
  // controller, which the View Last Output and Cancel steps rely on.
  TZezAV running(AllFormats());
  controller_->WireComponent(running, "tunzip");
  TFindCriteria txt;
  txt.mask = "*.txt";
  // Taken before any step runs, so the Refresh step can show that it rebuilt the tree.
  const int trees_before_refresh = ui_.tree_changed;

  // prepare queues whatever answers the command will ask for, and done checks the effect that only
  // the right handler produces.
  struct Step {
    TAction action;
    std::function<void()> prepare;
    std::function<bool()> done;
  };
  // Steps run in this order and build on one another: Invert follows Deselect All and so selects
  // all seven, Find Next continues from Find's match, About and Exit check each other's counters,
  // and Open restores the archive that Close shut.
  const Step steps[] = {
      {acSelectAll, [] {}, [&] { return view.SelectedCount() == 7; }},
      {acDeselectAll, [] {}, [&] { return view.SelectedCount() == 0; }},
      {acInvertSelection, [] {}, [&] { return view.SelectedCount() == 7; }},
      {acSelectGroup, [&] { ui_.inputs = {"x"}; },
       [&] { return ui_.input_captions.back() == "Select Group"; }},
      {acDeselectGroup, [&] { ui_.inputs = {"x"}; },
       [&] { return ui_.input_captions.back() == "Deselect Group"; }},
      {acFind, [&] { ui_.find_answers = {txt}; },
       [&] { return controller_->SearchMade() && view.Caption(ui_.shown_row) == "alpha.txt"; }},
      {acFindNext, [] {}, [&] { return view.Caption(ui_.shown_row) == "delta.txt"; }},
      {acDelete, [] {},
       [&] { return ui_.Texts().back() == "Are you sure you want to\rDELETE the selected file ?"; }},
      {acExtract, [] {}, [&] { return ui_.extract_dialogs.size() == 1; }},
      {acShowFilter, [] {}, [&] { return ui_.filter_bar_toggles == 1 && ui_.explorer_toggles == 0; }},
      {acShowExplorer, [] {}, [&] { return ui_.explorer_toggles == 1 && ui_.filter_bar_toggles == 1; }},
      {acViewLastOutput, [&] { running.OnError(running, "a.txt", "", "0", 25151); },
       [&] { return !ui_.last_output_shown.empty() && ui_.last_output_shown == controller_->LastOutput(); }},
      {acCancelTask, [&] { controller_->StartProgress(running); }, [&] { return running.Cancel(); }},
      {acAbout, [] {}, [&] { return ui_.about_shown == 1 && ui_.close_requests == 0; }},
      {acExit, [] {}, [&] { return ui_.close_requests == 1 && ui_.about_shown == 1; }},
      {acRefresh, [] {}, [&] { return ui_.tree_changed > trees_before_refresh && view.RowCount() == 7; }},
      {acCloseArchive, [] {}, [&] { return controller_->ArchiveFile().empty(); }},
      {acOpenArchive, [&] { ui_.chosen_files = {zip}; }, [&] { return controller_->ArchiveFile() == zip; }},
      {acConfigure, [] {},
       [&] { return ui_.config_calls.size() == 1 && ui_.config_calls[0].page == TConfigPage::kView; }},
      {acAdd, [] {}, [&] { return ui_.add_requests.size() == 1 && !ui_.add_requests[0].new_archive; }},
      {acPassword, [] {}, [&] { return ui_.password_set_shown.size() == 1; }},
      {acNewArchive, [] {}, [&] { return ui_.new_archive_folders.size() == 1 && controller_->ArchiveFile() == zip; }},
  };
  std::set<TAction> covered;
  for (const Step& step : steps) {
    step.prepare();
    controller_->Execute(step.action);
    EXPECT_TRUE(step.done()) << ActionInfo(step.action).name;
    covered.insert(step.action);
  }
  // Every command that has a handler must appear among the steps, so a new handler cannot go
  // untested here.
  for (const TActionInfo& info : kActions) {
    if (CommandHandler(info.id)) {
      EXPECT_TRUE(covered.contains(info.id)) << info.name << " has a handler but no step here";
    }
  }
  // A command without a flow does nothing.
  ui_.messages.clear();
  controller_->Execute(acHelpContents);
  EXPECT_TRUE(ui_.messages.empty());
  // The command also leaves the open archive in place.
  EXPECT_EQ(controller_->ArchiveFile(), zip);
}

TEST_F(MainControllerTest, MissingAndDamagedFilesSayWhyAndLeaveTheWindowUsable) {
  ui_.chosen_files = {tmp_ / "nowhere.zip"};
  controller_->acOpenArchiveExecute();
  // The missing file is named in the message, and nothing is opened.
  EXPECT_EQ(ui_.Texts(), Texts{tmp_ / "nowhere.zip" + " does not exist. Please select a different file."});

  ui_.messages.clear();
  // 300 identical bytes match no known archive format.
  orvix::testing::WriteFile(tmp_ / "junk.zip", std::string(300, 'j'));
  controller_->OpenChosenFile(tmp_ / "junk.zip");
  EXPECT_EQ(ui_.Texts(), Texts{"Invalid archive format."});
  EXPECT_EQ(ui_.caption, "Orvix");
  EXPECT_FALSE(ui_.actions[acCloseArchive]);

  // A start parameter naming a missing file opens nothing and says nothing.
  ui_.messages.clear();
  // FormShow with a start argument naming a file that does not exist.
  controller_->FormShow(ParseCommandLine({tmp_ / "missing.zip"}));
  EXPECT_TRUE(ui_.messages.empty());

  // A ZIP whose central directory was cut off: the user is asked before local headers are
  // walked, and No closes the archive instead of showing an empty list.
  const std::string zip = MakeSampleZip();
  const auto bytes = orvix::testing::ReadFileBytes(zip);
  const std::string cut = tmp_ / "cut.zip";
  // Keeping only the first half cuts off the end of the file, where the ZIP central directory
  // lies, while the local headers near the start survive.
  std::string head(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  orvix::testing::WriteFile(cut, head);
  // The queued No answers the header-error question.
  ui_.answers = {TMsgAnswer::maNo};
  controller_->OpenChosenFile(cut);
  ASSERT_FALSE(ui_.messages.empty());
  EXPECT_EQ(ui_.messages[0].text, "Header error : Missing or corrupted.\r\rDo you want to continue ?");
  EXPECT_EQ(controller_->ArchiveFile(), "");
  EXPECT_EQ(ui_.caption, "Orvix");

  ui_.messages.clear();
  ui_.answers = {TMsgAnswer::maYes};
  controller_->OpenChosenFile(cut);
  // With Yes, entries are read from the local headers that remain.
  EXPECT_GT(controller_->View().RowCount(), 0);  // what the local headers still hold

  // The archive vanishes while open: refresh says so and closes it.
  controller_->OpenChosenFile(zip);
  std::filesystem::remove(zip);
  ui_.messages.clear();
  controller_->acRefreshExecute();
  EXPECT_EQ(ui_.Texts(),
            Texts{"The currently open archive file no longer exist. It may \r\nhave been moved or "
                  "deleted by another program."});
  EXPECT_EQ(controller_->ArchiveFile(), "");
}

TEST_F(MainControllerTest, SharedErrorAndPasswordEvents) {
  TZezAV other(AllFormats());
  controller_->WireComponent(other, "tunzip");
  other.SetArchiveFile(MakeSampleZip());
  // An error raised by a component other than the main one still lands in the controller's last
  // output and sets its CRC flag.
  other.OnError(other, "Docs/Report.TXT", "inflate", "0", kMsgCrcFailed);
  EXPECT_EQ(controller_->LastOutput(), ":: ERROR - tunzip ::\nArchive  : " + other.ArchiveFile() +
                                           "\nFilename : Docs/Report.TXT\nError No : 25151\n"
                                           "Message  : File fails CRC check\nDetails  : inflate\n\n\n");
  EXPECT_TRUE(controller_->CrcError());

  ui_.password_answer = "s3cret";
  std::string password;
  bool again = true;
  other.OnGetPassword(other, "a.txt", password, again);
  other.OnGetPassword(other, "b.txt", password, again);
  // After the first answer the password is kept for the session, so the second request does not
  // ask again.
  EXPECT_EQ(ui_.password_requests, 1);  // the session password answers the second request
  EXPECT_EQ(password, "s3cret");
  other.OnError(other, "b.txt", "", "0", kMsgInvalidPassword);
  EXPECT_TRUE(controller_->PasswordError());
  // A failed password clears the session password, so the next request asks the user again.
  EXPECT_EQ(controller_->SessionPassword(), "");
  ui_.password_answer.clear();
  other.OnGetPassword(other, "c.txt", password, again);
  // An empty answer ends the retries by setting again to false.
  EXPECT_FALSE(again);

  bool cancel = false;
  other.OnGetZipLastDisk(other, cancel);
  EXPECT_TRUE(cancel);  // a closed box is Cancel
  EXPECT_EQ(ui_.Texts().back(), "Please insert the LAST disk of this archive set.");
}

TEST_F(MainControllerTest, CancelReachesOnlyTheRunningOperation) {
  TZezAV earlier(AllFormats()), running(AllFormats());
  // This operation ends before the next starts, so a cancel must not reach it.
  controller_->StartProgress(earlier);
  controller_->EndProgress();
  controller_->StartProgress(running);
  EXPECT_TRUE(ui_.progress_shown);
  controller_->CancelRunningOperation();
  EXPECT_TRUE(running.Cancel());
  EXPECT_FALSE(earlier.Cancel());
  // Cancelling also marks the controller as aborted and shows the aborting status.
  EXPECT_TRUE(controller_->Aborted());
  EXPECT_EQ(ui_.status_text, "Aborting ...");
  controller_->EndProgress();
  // EndProgress forgets the operation and hides the progress display.
  EXPECT_EQ(controller_->CurrentOperation(), nullptr);
  EXPECT_FALSE(ui_.progress_shown);
  controller_->CancelRunningOperation();  // nothing running: nothing happens
}

TEST_F(MainControllerTest, TemporaryFoldersGoWhenTheWindowIsDestroyed) {
  const std::string a = controller_->MakeTempFolder();
  ASSERT_FALSE(a.empty());
  std::ofstream(a + "/file") << "x";
  // The temporary folder is open to its owner only (read, write and execute).
  EXPECT_EQ(std::filesystem::status(a).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // FormDestroy removes each temporary folder it made, together with its contents.
  controller_->FormDestroy();
  EXPECT_FALSE(std::filesystem::exists(a));
}

// A crashed run leaves its temporary folders behind; the next start removes those whose process
// is gone, and only those.
TEST_F(MainControllerTest, StartRemovesTheTemporaryFoldersOfCrashedRunsOnly) {
  // Points XDG_RUNTIME_DIR at the test's own directory and restores the old value, or unsets it,
  // when the test ends.
  struct RuntimeDir {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    explicit RuntimeDir(const std::string& dir) { ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); }
    ~RuntimeDir() { old ? ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR"); }
  } runtime(tmp_ / "run");
  std::filesystem::create_directories(tmp_ / "run");
  const std::string root = platform::TempDirRoot();
  // The temporary root is derived from XDG_RUNTIME_DIR as its "orvix" subfolder.
  ASSERT_EQ(root, tmp_ / "run/orvix");
  const std::string own = "zf_" + std::to_string(::getpid()) + "_a";
  // 999999999 lies above every possible process id: no process has it.
  for (const std::string& name :
       {own, std::string("zf_1_b"), std::string("zf_999999999_c"), std::string("zf_999999999x_d"),
        std::string("zf_0_e"), std::string("other")}) {
    std::filesystem::create_directories(root + "/" + name + "/inner");
    std::ofstream(root + "/" + name + "/inner/file") << "x";
  }
  FakeMainUi ui2;
  // A second controller on the same store and list stands for a new start; its FormCreate does the
  // sweep.
  TMainController again(ui2, *store_, *mru_);
  again.FormCreate();
  Texts left;
  for (const auto& e : std::filesystem::directory_iterator(root)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // Every folder but zf_999999999_c is expected to remain.
  Texts expected{own, "other", "zf_0_e", "zf_1_b", "zf_999999999x_d"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(MainControllerTest, SettingsTakeEffectAndToolbarSwitchesAreStoredAtOnce) {
  // Settings are applied once when the controller starts.
  EXPECT_EQ(ui_.settings_applied, 1);  // at start
  EXPECT_EQ(controller_->WriterTempFolder(), platform::SystemTempDir());
  EXPECT_TRUE(ui_.applied.toolbar.captions);

  controller_->Settings().TemporaryFolder = tmp_ / "work";
  controller_->Settings().StayOnTop = true;
  // Changed settings take effect only once ApplyRegSettings runs.
  controller_->ApplyRegSettings();
  EXPECT_EQ(controller_->WriterTempFolder(), tmp_ / "work");
  EXPECT_TRUE(ui_.applied.stay_on_top);

  using Option = TMainController::TToolbarOption;
  // Each toolbar switch is written to the store as soon as it is set.
  EXPECT_TRUE(controller_->SetToolbarOption(Option::kButtonText, false));
  EXPECT_TRUE(controller_->SetToolbarOption(Option::kFlatButtons, false));
  EXPECT_FALSE(controller_->Settings().ButtonText);
  AppSettings reread;
  store_->LoadSettings(reread);
  EXPECT_FALSE(reread.ButtonText);
  EXPECT_FALSE(reread.FlatButtons);
  // A switch that was not touched keeps its stored value.
  EXPECT_TRUE(reread.ToolTips);
}

// The header menu's column switch: the setting is stored with the columns' places as they were,
// so the hidden column comes back where it stood, and the always-shown file name cannot go.
TEST_F(MainControllerTest, ColumnSwitchStoresTheSettingAndTheColumnsPlaces) {
  std::vector<TColumnPlace> now;
  const std::vector<TColumnId> shown = controller_->View().Columns();
  // Builds a layout in which the shown columns stand in reverse order with distinct widths; with
  // three columns, the first gets place 2 and width 50.
  for (size_t i = 0; i < shown.size(); ++i)  // shown right to left
    now.push_back({shown[i], static_cast<int>(shown.size() - 1 - i), 50 + static_cast<int>(i)});
  EXPECT_TRUE(controller_->SetColumnShown(TColumnId::Ratio, false, now));
  const auto& columns = controller_->View().Columns();
  EXPECT_EQ(std::find(columns.begin(), columns.end(), TColumnId::Ratio), columns.end());
  AppSettings reread;
  store_->LoadSettings(reread);
  EXPECT_FALSE(reread.ColRatio);
  // The layout passed in is stored as it was, so the column reappears in its old place when shown
  // again.
  EXPECT_EQ(controller_->SavedColumnLayout(), now);

  // Hiding the file name is refused, and the stored layout stays as before.
  EXPECT_FALSE(controller_->SetColumnShown(TColumnId::FileName, false, {}));
  EXPECT_EQ(controller_->View().Columns().front(), TColumnId::FileName);
  EXPECT_EQ(controller_->SavedColumnLayout(), now);
}

TEST_F(MainControllerTest, StartWaitWindowRecentDocumentsAndFindHistory) {
  const std::string zip = MakeSampleZip();
  controller_->FormShow(ParseCommandLine({zip}));
  // The wait window is shown with the archive's path while it opens, then hidden again.
  EXPECT_EQ(ui_.please_wait, (Texts{"show " + zip, "hide"}));
  controller_->FormShow(ParseCommandLine({tmp_ / "missing.zip"}));
  // A missing start file opens nothing, so no wait window appears.
  EXPECT_EQ(ui_.please_wait.size(), 2u);  // nothing to open, nothing to wait for

  // Opened by the user: the desktop hears of it; a file that is no archive is not passed on.
  controller_->OpenChosenFile(zip);
  std::ofstream(tmp_ / "notes.zip") << "not an archive";
  controller_->OpenChosenFile(tmp_ / "notes.zip");
  // Only the file that opened as an archive is reported to the desktop's recent documents.
  EXPECT_EQ(ui_.recent_documents, Texts{zip});

  controller_->OpenChosenFile(zip);
  TFindCriteria find;
  for (const char* mask : {"*.txt", "*.doc", "*.txt"}) {
    find.mask = mask;
    controller_->acFindExecute(find);
  }
  // The mask searched twice appears only once in the history.
  EXPECT_EQ(controller_->FindHistory(), (Texts{"*.txt", "*.doc"}));
  // A new start reads it back.
  FakeMainUi ui2;
  TMainController again(ui2, *store_, *mru_);
  again.FormCreate();
  // The find history is read back from the store on the next start.
  EXPECT_EQ(again.FindHistory(), (Texts{"*.txt", "*.doc"}));
}

}  // namespace
}  // namespace orvix::app
