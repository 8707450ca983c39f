// The main window on the offscreen platform, over real archives made with zip.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/windows/last_output_dialog.h"
#include "app/windows/main_window.h"
#include "app/windows/progress_dialog.h"
#include "app/windows/tests/window_fixture.h"
#include "engine/core/messages.h"
#include "tests/support/shell.h"
#include "tests/support/zip_builder.h"

namespace orvix::windows {

using app::TFindCriteria;
using enum app::TAction;
namespace {

using orvix::testing::RunShell;

class MainWindowTest : public testing::WindowFixture {
 protected:
  std::string MakeZip() {
    const auto& d = tmp_.path();
    std::filesystem::create_directories(d / "src/lib/sub");
    auto write = [&](const std::string& name, size_t size) {
      std::ofstream(d / "src" / name) << std::string(size, 'q');
    };
    write("zeta.txt", 100);
    write("Alpha.doc", 5000);
    write("lib/core.c", 20);
    write("lib/sub/deep.h", 700);
    EXPECT_EQ(RunShell("cd src && zip -q -r ../a.zip zeta.txt Alpha.doc lib", d).status, 0);
    return tmp_ / "a.zip";
  }

  QAbstractItemModel* Model() { return window_->List()->model(); }
  QString Cell(int row, int column) { return Model()->index(row, column).data().toString(); }
  QStringList Names() {
    QStringList names;
    for (int r = 0; r < Model()->rowCount(); ++r) names << Cell(r, 0);
    return names;
  }
  int Section(const QString& caption) {
    for (int c = 0; c < Model()->columnCount(); ++c) {
      if (Model()->headerData(c, Qt::Horizontal).toString() == caption) return c;
    }
    return -1;
  }
  // Closes the next modal box the way Escape does, remembering its text.
  void CloseNextBox() {
    QTimer::singleShot(0, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box_texts_ << box->text();
        box->reject();
      }
    });
  }

  QStringList box_texts_;
};

TEST_F(MainWindowTest, ShowsRowsColumnsTreeStatusAndCommands) {
  const std::string zip = MakeZip();
  window_->Controller().OpenChosenFile(zip);
  EXPECT_EQ(window_->windowTitle().toStdString(), "Orvix - " + zip);
  EXPECT_EQ(Names(), (QStringList{"Alpha.doc", "core.c", "deep.h", "zeta.txt"}));
  EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "File Name");
  EXPECT_EQ(Cell(2, Section("Folder")), "lib/sub/");
  EXPECT_EQ(Cell(0, Section("Unpacked")), "5000");
  EXPECT_EQ(Model()->index(0, Section("Packed")).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
            Qt::AlignRight);

  QTreeWidget* tree = window_->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* all = tree->topLevelItem(0);
  EXPECT_EQ(all->text(0), "Show All Files");
  QTreeWidgetItem* root = all->child(0);
  EXPECT_EQ(root->text(0), "a.zip (Root)");
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(root->child(0)->text(0), "lib");
  EXPECT_EQ(root->child(0)->child(0)->text(0), "sub");
  EXPECT_TRUE(all->isSelected());

  EXPECT_EQ(window_->StatusPanel(0)->text(), "ZIP");
  EXPECT_EQ(window_->StatusPanel(2)->text(), "4 files");
  EXPECT_TRUE(window_->StatusPanel(1)->text().startsWith("Ratio: "));
  EXPECT_GT(window_->Gauge()->value(), 50);  // runs of one letter pack well

  EXPECT_TRUE(window_->Action(acCloseArchive)->isEnabled());
  EXPECT_TRUE(window_->Action(acFind)->isEnabled());
  EXPECT_TRUE(window_->Action(acExtract)->isEnabled());
  EXPECT_TRUE(window_->Action(acAdd)->isEnabled());  // a ZIP takes added files
  EXPECT_TRUE(window_->Action(acOpenArchive)->isEnabled());
  EXPECT_EQ(window_->RecentMenu()->actions().size(), 1);

  window_->Action(acCloseArchive)->trigger();
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(window_->windowTitle(), "Orvix");
  EXPECT_FALSE(window_->Action(acCloseArchive)->isEnabled());
}

TEST_F(MainWindowTest, HeaderClicksAndSortMenuSortByColumn) {
  window_->Controller().OpenChosenFile(MakeZip());
  QHeaderView* header = window_->List()->horizontalHeader();
  const int unpacked = Section("Unpacked");
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(unpacked) + 5, header->height() / 2));
  EXPECT_EQ(Names(), (QStringList{"core.c", "zeta.txt", "deep.h", "Alpha.doc"}));
  EXPECT_EQ(header->sortIndicatorSection(), unpacked);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(unpacked) + 5, header->height() / 2));
  EXPECT_EQ(Names().front(), "Alpha.doc");
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  // The Sort menu names columns by identity: "Attributes" sorts the "Attr" column.
  const QList<QAction*> entries = window_->SortMenu()->actions();
  ASSERT_EQ(entries.size(), Model()->columnCount());
  for (QAction* a : entries) {
    if (a->text() != "Folder") continue;
    a->trigger();
    EXPECT_EQ(header->sortIndicatorSection(), Section("Folder"));
    // Root entries first; ties keep the order they had (here: by size, descending).
    EXPECT_EQ(Names(), (QStringList{"Alpha.doc", "zeta.txt", "core.c", "deep.h"}));
  }
}

TEST_F(MainWindowTest, TreeNavigationFilterAndSelection) {
  window_->Controller().OpenChosenFile(MakeZip());
  QTreeWidgetItem* root = window_->Tree()->topLevelItem(0)->child(0);
  window_->Tree()->setCurrentItem(root);
  EXPECT_EQ(Names(), (QStringList{"Alpha.doc", "zeta.txt"}));
  window_->Tree()->setCurrentItem(root->child(0)->child(0));
  EXPECT_EQ(Names(), QStringList{"deep.h"});
  window_->Tree()->setCurrentItem(window_->Tree()->topLevelItem(0));
  EXPECT_EQ(Model()->rowCount(), 4);

  window_->Action(acShowFilter)->trigger();
  QComboBox* filter = window_->FilterCombo();
  filter->setEditText("*.doc");
  QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Names(), QStringList{"Alpha.doc"});
  EXPECT_EQ(filter->count(), 1);  // remembered

  filter->setEditText("");
  QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(Model()->rowCount(), 4);
  EXPECT_EQ(filter->currentText(), "*.*");

  // Selection commands and clicks meet in one selection, and the totals follow it.
  window_->Action(acSelectAll)->trigger();
  EXPECT_EQ(window_->List()->selectionModel()->selectedRows().size(), 4);
  window_->List()->selectRow(1);
  EXPECT_EQ(window_->StatusPanel(2)->text(), "1 file");
  EXPECT_EQ(window_->Controller().View().SelectedCount(), 1);
  window_->Action(acInvertSelection)->trigger();
  EXPECT_EQ(window_->List()->selectionModel()->selectedRows().size(), 3);
  EXPECT_EQ(window_->StatusPanel(2)->text(), "3 files");

  TFindCriteria c;
  c.mask = "d*";
  window_->Controller().acFindExecute(c);
  ASSERT_EQ(window_->List()->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(window_->List()->selectionModel()->selectedRows().front().data().toString(), "deep.h");
  EXPECT_TRUE(window_->Action(acFindNext)->isEnabled());
}

TEST_F(MainWindowTest, DamagedFileShowsTheMessageAndTheWindowStaysUsable) {
  const std::string junk = tmp_ / "junk.zip";
  orvix::testing::WriteFile(junk, std::string(100, 'z'));
  CloseNextBox();
  window_->Controller().OpenChosenFile(junk);
  EXPECT_EQ(box_texts_, QStringList{"Invalid archive format."});
  EXPECT_EQ(window_->windowTitle(), "Orvix");
  EXPECT_TRUE(window_->isEnabled());
  EXPECT_TRUE(window_->Action(acOpenArchive)->isEnabled());

  // A cut central directory: the question is closed with Escape, which is No.
  const std::string zip = MakeZip();
  const auto bytes = orvix::testing::ReadFileBytes(zip);
  const std::string cut = tmp_ / "cut.zip";
  orvix::testing::WriteFile(cut, std::string(bytes.begin(), bytes.begin() + 200));
  CloseNextBox();
  window_->Controller().OpenChosenFile(cut);
  ASSERT_EQ(box_texts_.size(), 2);
  EXPECT_TRUE(box_texts_[1].startsWith("Header error : Missing or corrupted."));
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_FALSE(window_->Action(acCloseArchive)->isEnabled());

  window_->Controller().OpenChosenFile(zip);  // and it still opens the next archive
  EXPECT_EQ(Model()->rowCount(), 4);
}

// A right-to-left override made "evil<U+202E>txt.exe" look like "evilexe.txt" in the list, and the
// folder tree showed folder names as stored: both now show such characters escaped.
TEST_F(MainWindowTest, NamesWithBidiOverridesAreShownEscaped) {
  const std::vector<uint8_t> zip = orvix::testing::ZipBuilder()
                                       .Add("evil\xE2\x80\xAEtxt.exe", "x")
                                       .Add("dir\xE2\x81\xA6\xC2\x9B/inner.txt", "y")
                                       .Build();
  const std::string path = tmp_ / "bidi.zip";
  orvix::testing::WriteFile(path, std::string(zip.begin(), zip.end()));
  window_->Controller().OpenChosenFile(path);
  EXPECT_EQ(Names(), (QStringList{"evil\\u202Etxt.exe", "inner.txt"}));
  EXPECT_EQ(Cell(1, Section("Folder")), "dir\\u2066\\u009B/");
  QTreeWidgetItem* root = window_->Tree()->topLevelItem(0)->child(0);
  ASSERT_EQ(root->childCount(), 1);
  EXPECT_EQ(root->child(0)->text(0), "dir\\u2066\\u009B");
}

TEST_F(MainWindowTest, ProgressCancelAndLastOutput) {
  TZezAV running(AllFormats());
  window_->Controller().StartProgress(running);
  EXPECT_TRUE(window_->ProgressWindow()->isVisible());
  EXPECT_FALSE(window_->isEnabled());
  window_->Action(acCancelTask)->trigger();
  EXPECT_TRUE(running.Cancel());
  window_->Controller().EndProgress();
  EXPECT_FALSE(window_->ProgressWindow()->isVisible());
  EXPECT_TRUE(window_->isEnabled());

  window_->Controller().WireComponent(running, "tzezav");
  running.OnError(running, "Some/File.TXT", "", "0", kMsgCrcFailed);
  window_->Action(acViewLastOutput)->trigger();
  EXPECT_TRUE(window_->LastOutputWindow()->isVisible());
}

}  // namespace
}  // namespace orvix::windows

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
