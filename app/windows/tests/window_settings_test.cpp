// The window's settings on the offscreen platform: what ApplyRegSettings shows, the toolbar's
// menu, the placement and columns kept between runs, and the desktop's recent documents.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/windows/list_look.h"
#include "app/windows/main_window.h"
#include "app/windows/please_wait_dialog.h"
#include "app/windows/recent_documents.h"
#include "app/windows/tests/window_fixture.h"
#include "tests/support/shell.h"

namespace orvix::windows {

using app::AppSettings;
using app::FontDescription;
using app::LoadFontText;
using app::ParseCommandLine;
using app::TUnderline;
using enum app::TAction;
namespace {

using orvix::testing::RunShell;
using orvix::testing::TempDir;

class WindowSettingsTest : public testing::WindowFixture {
 protected:
  std::string MakeZip() {
    std::filesystem::create_directories(tmp_ / "src");
    std::ofstream(tmp_ / "src/a.txt") << "aaaa";
    EXPECT_EQ(RunShell("cd src && zip -q ../a.zip a.txt", tmp_.path()).status, 0);
    return tmp_ / "a.zip";
  }
  int Section(const QString& caption) {
    QAbstractItemModel* m = window_->List()->model();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString() == caption) return c;
    return -1;
  }
  QList<QToolButton*> Buttons() {
    QList<QToolButton*> buttons;
    for (QToolButton* b : window_->Toolbar()->findChildren<QToolButton*>())
      if (!b->objectName().startsWith("qt_")) buttons << b;  // not the toolbar's overflow arrow
    return buttons;
  }
  QToolButton* Button(const QString& text) {
    for (QToolButton* b : Buttons())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST_F(WindowSettingsTest, AppliedSettingsReachTheListFilterBarAndStacking) {
  AppSettings& s = window_->Controller().Settings();
  s.FileListFont = "16711680|-16|DejaVu Sans Mono|2|96|14|nynn";  // blue, 14 pt, italic
  s.ShowGridLines = true;
  s.FullRowSelect = true;
  s.DoubleClickSel = false;
  s.MouseSelection = 3;
  s.ShowFilter = true;
  s.StayOnTop = true;
  window_->Controller().ApplyRegSettings();

  QTableView* list = window_->List();
  EXPECT_EQ(list->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(list->font().pointSize(), 14);
  EXPECT_TRUE(list->font().italic());
  EXPECT_TRUE(list->font().fixedPitch());
  EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_TRUE(list->showGrid());
  EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
  EXPECT_EQ(window_->ListDelegate()->Style().underline, TUnderline::kAll);
  EXPECT_TRUE(window_->Action(acShowFilter)->isChecked());
  EXPECT_EQ(window_->Action(acShowFilter)->text(), "Hide &Filter");
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window_->isVisible());  // changing the flags did not leave it hidden

  s.StayOnTop = false;
  s.FileListFont = "";
  window_->Controller().ApplyRegSettings();
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(list->font().italic());
}

TEST(ListFont, DescriptionAndQFontAgree) {
  QFont base("DejaVu Sans", 9);
  FontDescription d;
  LoadFontText("255|-20|DejaVu Serif|0|96|11|ynny", d);
  const QFont f = FontFromDescription(d, base);
  EXPECT_EQ(f.family(), "DejaVu Serif");
  EXPECT_EQ(f.pointSize(), 11);  // the size in points wins over the height
  EXPECT_TRUE(f.bold() && f.strikeOut() && !f.italic());
  EXPECT_EQ(ColorFromBgr(d.color), QColor(255, 0, 0));
  EXPECT_EQ(BgrFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);

  LoadFontText("0|-20|DejaVu Serif|0|96|0|nnnn", d);  // no size: the height in pixels
  EXPECT_EQ(FontFromDescription(d, base).pixelSize(), 20);
  LoadFontText("0|-20|DejaVu Serif|0|96|99999|nnnn", d);  // absurd: keeps the base size
  EXPECT_EQ(FontFromDescription(d, base).pixelSize(), 20);

  const FontDescription back = DescribeFont(FontFromDescription(d, base), QColor(0, 0, 255), 96);
  EXPECT_EQ(back.name, "DejaVu Serif");
  EXPECT_EQ(back.size, 15);  // 20 px at 96 per inch
  EXPECT_EQ(back.color, 0xFF0000);
}

TEST_F(WindowSettingsTest, ToolbarMenuStoresItsChoicesAndRebuildsTheButtons) {
  ASSERT_NE(Button("Open"), nullptr);
  EXPECT_GE(Button("Open")->width(), 46);
  EXPECT_TRUE(Button("Open")->autoRaise());
  const QList<QAction*> menu = window_->ToolbarMenu()->actions();
  ASSERT_GE(menu.size(), 3);
  EXPECT_EQ(menu[0]->text(), "Show Text");
  EXPECT_TRUE(menu[0]->isChecked());

  menu[0]->trigger();  // Show Text off
  menu[2]->trigger();  // Use Flat Buttons off
  ASSERT_NE(Button("Open"), nullptr);
  EXPECT_EQ(Button("Open")->size(), QSize(21, 21));
  EXPECT_FALSE(Button("Open")->autoRaise());
  EXPECT_EQ(store_->ReadRegBool("Toolbar", "ButtonText", true), false);
  EXPECT_EQ(store_->ReadRegBool("Toolbar", "FlatButtons", true), false);
  EXPECT_EQ(store_->ReadRegBool("Toolbar", "ToolTips", false), true);

  // The next start shows the same toolbar and menu checks.
  window_.reset();
  Open();
  EXPECT_FALSE(window_->ToolbarMenu()->actions()[0]->isChecked());
  EXPECT_EQ(Button("Open")->size(), QSize(21, 21));

  // No button at all: no toolbar.
  AppSettings& s = window_->Controller().Settings();
  for (bool AppSettings::*b : {&AppSettings::BtnNewArchive,
                               &AppSettings::BtnOpenArchive,
                               &AppSettings::BtnAddFiles,
                               &AppSettings::BtnExtractFiles,
                               &AppSettings::BtnViewFiles,
                               &AppSettings::BtnCheckOut,
                               &AppSettings::BtnWizard,
                               &AppSettings::BtnCloseArchive,
                               &AppSettings::BtnTestArchive,
                               &AppSettings::BtnDeleteFiles,
                               &AppSettings::BtnPrintContentList,
                               &AppSettings::BtnVirusScan,
                               &AppSettings::BtnExplorer,
                               &AppSettings::BtnProperties,
                               &AppSettings::BtnComment,
                               &AppSettings::BtnConfiguration,
                               &AppSettings::BtnHelp,
                               &AppSettings::BtnExit,
                               &AppSettings::BtnInstall,
                               &AppSettings::BtnMakeExe,
                               &AppSettings::BtnFilter})
    s.*b = false;
  s.BtnExit = true;
  window_->Controller().ApplyRegSettings();
  ASSERT_EQ(Buttons().size(), 1);
  s.BtnExit = false;
  window_->Controller().ApplyRegSettings();
  EXPECT_TRUE(window_->Toolbar()->isHidden());
}

TEST_F(WindowSettingsTest, PlacementAndColumnsComeBackAtTheNextStart) {
  QHeaderView* header = window_->List()->horizontalHeader();
  const int date = Section("Date");
  ASSERT_GE(date, 0);
  // Wide enough for a full date and time in the list's font.
  const int needed = window_->List()->fontMetrics().horizontalAdvance("2024-12-31 23:59");
  EXPECT_GT(header->sectionSize(date), needed);

  window_->setGeometry(40, 50, 700, 500);
  header->moveSection(header->visualIndex(date), 0);  // Date first
  header->resizeSection(Section("Packed"), 133);
  window_->Action(acShowExplorer)->trigger();  // explorer hidden
  ASSERT_TRUE(window_->close());

  Open();
  header = window_->List()->horizontalHeader();
  EXPECT_EQ(header->logicalIndex(0), Section("Date"));
  EXPECT_EQ(header->sectionSize(Section("Packed")), 133);
  EXPECT_EQ(window_->geometry().size(), QSize(700, 500));
  EXPECT_TRUE(window_->Tree()->isHidden());
  EXPECT_EQ(window_->Action(acShowExplorer)->text(), "Show E&xplorer");

  // A column switched off from the header's menu is stored with the View settings; switched
  // on again it returns to its place.
  QAction* ratio = nullptr;
  for (QAction* a : window_->ColumnMenu()->actions())
    if (a->text() == "Ratio") ratio = a;
  ASSERT_NE(ratio, nullptr);
  ratio->trigger();
  EXPECT_EQ(Section("Ratio"), -1);
  EXPECT_FALSE(store_->ReadRegBool("View", "ColRatio", true));
  EXPECT_EQ(header->logicalIndex(0), Section("Date"));
  ratio->trigger();
  EXPECT_GE(Section("Ratio"), 0);
}

TEST_F(WindowSettingsTest, PleaseWaitWindowWhileTheStartArchiveOpens) {
  const std::string zip = MakeZip();
  QString shown_file;
  bool shown = false;
  // The window is up while the archive is read: look at it from the row event.
  window_->Controller().Reader().OnRead = [&, inner = window_->Controller().Reader().OnRead](
                                              TComponent& c, int64_t offset, int n) {
    shown = window_->PleaseWaitWindow()->isVisible();
    shown_file = window_->PleaseWaitWindow()->FileText();
    inner(c, offset, n);
  };
  window_->Controller().FormShow(ParseCommandLine({zip}));
  EXPECT_TRUE(shown);
  EXPECT_EQ(shown_file.toStdString(), zip);
  EXPECT_FALSE(window_->PleaseWaitWindow()->isVisible());
}

TEST_F(WindowSettingsTest, OpenedArchivesReachTheDesktopsRecentDocuments) {
  const std::string zip = MakeZip();
  // Another program's entry, with markup this writer does not know, must survive untouched.
  std::filesystem::create_directories(tmp_ / "share");
  const QByteArray other =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
      "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "<bookmark href=\"file:///home/u/notes.txt\" added=\"2024-01-01T10:00:00Z\" "
      "modified=\"2024-01-01T10:00:00Z\" "
      "visited=\"2024-01-01T10:00:00Z\"><info><metadata owner=\"http://freedesktop.org\">"
      "<mime:mime-type type=\"text/plain\"/><bookmark:groups><bookmark:group>notes</bookmark:group>"
      "</bookmark:groups><bookmark:applications><bookmark:application name=\"Editor\" exec=\"&apos;editor "
      "%u&apos;\" modified=\"2024-01-01T10:00:00Z\" count=\"7\"/></bookmark:applications></metadata></info>"
      "</bookmark>\n</xbel>\n";
  {
    QFile f(Xbel());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(other);
  }
  window_->Controller().OpenChosenFile(zip);
  window_->Controller().OpenChosenFile(zip);

  QFile f(Xbel());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(f.readAll()));
  QDomNodeList bookmarks = doc.documentElement().elementsByTagName("bookmark");
  ASSERT_EQ(bookmarks.size(), 2);
  QDomElement kept = bookmarks.at(0).toElement();
  EXPECT_EQ(kept.attribute("href"), "file:///home/u/notes.txt");
  EXPECT_EQ(kept.attribute("modified"), "2024-01-01T10:00:00Z");
  EXPECT_EQ(kept.elementsByTagName("bookmark:group").at(0).toElement().text(), "notes");
  EXPECT_EQ(kept.elementsByTagName("bookmark:application").at(0).toElement().attribute("count"), "7");
  QDomElement ours = bookmarks.at(1).toElement();
  EXPECT_EQ(ours.attribute("href"), QUrl::fromLocalFile(QString::fromStdString(zip)).toString());
  EXPECT_EQ(ours.elementsByTagName("mime:mime-type").at(0).toElement().attribute("type"), "application/zip");
  QDomElement app = ours.elementsByTagName("bookmark:application").at(0).toElement();
  EXPECT_EQ(app.attribute("name"), "Orvix");
  EXPECT_EQ(app.attribute("count"), "2");  // opened twice, listed once
}

TEST(RecentDocuments, ADamagedListIsLeftAsItWasAndAMissingOneIsMade) {
  TempDir tmp;
  const QString file = QString::fromStdString(tmp / "recently-used.xbel");
  TRecentDocument doc{"/tmp/a b.zip", "application/zip", "Orvix", "'orvix %u'",
                      QDateTime::currentDateTimeUtc()};
  for (const QByteArray& damaged : {QByteArray("<xbel><bookmark href="), QByteArray("<html></html>")}) {
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(damaged);
    }
    EXPECT_FALSE(AddRecentDocument(file, doc));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
  }
  QFile::remove(file);
  ASSERT_TRUE(AddRecentDocument(file, doc));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QDomDocument parsed;
  ASSERT_TRUE(parsed.setContent(f.readAll()));
  EXPECT_EQ(parsed.documentElement().elementsByTagName("bookmark").at(0).toElement().attribute("href"),
            "file:///tmp/a%20b.zip");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path())) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left beside it
}

}  // namespace
}  // namespace orvix::windows
