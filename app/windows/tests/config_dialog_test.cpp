// The configuration dialog on the offscreen platform: every control reaches the store through
// OK, Cancel stores nothing, the two refusals of OK show their texts, and pages keep their
// numbers with the ones this desktop cannot use disabled and explained.
#include "app/windows/config_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/configuration.h"
#include "app/windows/qt_text.h"
#include "app/windows/tests/window_fixture.h"

namespace orvix::windows {
namespace {

using app::AppSettings;
using app::TConfigPage;
using platform::RegValue;

class ConfigDialogTest : public testing::WindowFixture {
 protected:
  using Step = std::function<void(TfmConfig&)>;

  // Opens the dialog on page and works it: each step runs on the dialog (and may press OK or
  // Cancel); message boxes on the way are read and closed. Steps run out: Cancel.
  void Configure(int page, std::vector<Step> steps) {
    auto remaining = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
    auto busy = std::make_shared<bool>(false);
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this, remaining, busy] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box_texts_ << box->text();
        box->accept();
      } else if (auto* dialog = qobject_cast<TfmConfig*>(modal); dialog && !*busy) {
        if (remaining->empty()) {
          dialog->reject();
          return;
        }
        // From a timer of its own: a box the step opens runs an event loop in which this
        // timer (not re-entered while its handler runs) must fire to close it.
        *busy = true;
        QTimer::singleShot(0, dialog, [dialog, step = remaining->front(), busy] {
          step(*dialog);
          *busy = false;
        });
        remaining->pop_front();
      }
    });
    timer.start();
    window_->Controller().CmdConfigure(page);
  }

  static void Ok(TfmConfig& d) { d.findChild<QPushButton*>("ok")->click(); }
  template <class W>
  static W* Control(TfmConfig& d, const char* name) {
    W* w = d.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Every value of the user hive as "key\name".
  std::map<std::string, RegValue> Dump() {
    std::map<std::string, RegValue> all;
    registry_->Read(platform::HKEY_CURRENT_USER, [&](platform::RegTransaction& t) {
      t.VisitTree({"Software"}, [&](std::string_view path, const std::vector<RegValue>& values) {
        for (const RegValue& v : values) all[std::string(path) + "\\" + v.name] = v;
      });
    });
    return all;
  }
  // The stored value named name, wherever its key is.
  std::optional<RegValue> Stored(const std::string& name) {
    for (const auto& [path, value] : Dump())
      if (path.ends_with("\\" + name) && path.starts_with("Software\\Orvix\\")) return value;
    return std::nullopt;
  }

  void UseDesktopFolders(bool tray) {
    app::TDesktopPlaces places;
    places.enabled = true;
    places.program = "/opt/orvix/bin/orvix";
    if (tray) places.tray_program = "/opt/orvix/bin/orvix-tray";
    places.applications_folder = tmp_ / "data/applications";
    std::filesystem::create_directories(tmp_ / "Desktop");
    places.desktop_folder = tmp_ / "Desktop";
    places.autostart_folder = tmp_ / "config/autostart";
    places.mark_trusted = false;
    // xdg-mime stands in as a program that does nothing: the flags reach the store, and the
    // user's real associations stay untouched.
    places.xdg_mime = "/bin/true";
    places.mimeapps_file = tmp_ / "config/mimeapps.list";
    places.mime_packages_folder = tmp_ / "data/mime/packages";
    window_->Controller().SetDesktopPlaces(places);
  }

  QStringList box_texts_;
};

QString BoxText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace("\r\n", "\n");
}

TEST_F(ConfigDialogTest, EveryControlReachesTheStoreThroughOk) {
  UseDesktopFolders(/*tray=*/true);
  std::map<std::string, RegValue> before;
  for (const auto& [path, value] : Dump()) before[value.name] = value;
  std::vector<std::string> toggled;
  Configure(0, {[&](TfmConfig& d) {
    // Every check box a person can reach, on every page, flipped.
    std::vector<QCheckBox*> boxes;
    for (int i = 0; i < d.Tabs()->count(); ++i) {
      QWidget* page = d.Tabs()->widget(i);
      for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        const QString name = box->objectName();
        if (name.isEmpty() || name.startsWith("Assoc") || name.startsWith("Startup")) continue;
        if (name == "EnableAssociations") continue;  // switched off below, in a dialog of its own
        if (!box->isVisibleTo(page) || !box->isEnabledTo(page)) continue;
        boxes.push_back(box);
      }
    }
    // Choices first: some check boxes below switch their groups off.
    for (const char* radio : {"DoubleClickSel_0", "MouseSelection_3", "OpenChoice_Fixed", "AddChoice_Other",
                              "ExtractChoice_Last", "ViewerType_2", "DoubleClick_2", "ListFormat_1"})
      Control<QRadioButton>(d, radio)->click();
    for (QCheckBox* box : boxes) {
      box->setChecked(!box->isChecked());
      toggled.push_back(box->objectName().toStdString());
    }
    Control<QCheckBox>(d, "StartupWizard")->click();
    // Every association box, tied ones included.
    Control<QPushButton>(d, "selectAllAssociations")->click();
    QListWidget* buttons = Control<QListWidget>(d, "toolbarButtons");
    for (int i = 0; i < buttons->count(); ++i)
      buttons->item(i)->setCheckState(buttons->item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    Control<QLineEdit>(d, "OpenFolder")->setText("/srv/open");
    Control<QLineEdit>(d, "CheckoutBaseFolder")->setText("/srv/checkout");
    Control<QLineEdit>(d, "TemporaryFolder")->setText("/srv/temp");
    Control<QLineEdit>(d, "DefaultViewer")->setText("/bin/sh");
    QComboBox* product = Control<QComboBox>(d, "AVProduct");
    product->setCurrentIndex(2);
    emit product->activated(2);
    // The product fills its program; this machine may lack it, so a path of one that exists.
    EXPECT_EQ(Control<QLineEdit>(d, "VirusScanner")->text(), "clamscan");
    Control<QLineEdit>(d, "VirusScanner")->setText("/bin/sh");
    Control<QComboBox>(d, "DefaultExplorerTab")->setCurrentIndex(2);
    Control<QComboBox>(d, "adPath")->setCurrentIndex(1);
    Control<QComboBox>(d, "adArcType")->setCurrentIndex(3);
    Control<QComboBox>(d, "adCompression")->setCurrentIndex(2);
    Control<QSpinBox>(d, "MaxFilesInfo")->setValue(20);
    Control<QSpinBox>(d, "MRUList")->setValue(4);
    Ok(d);
  }});
  EXPECT_TRUE(box_texts_.isEmpty()) << box_texts_.join("|").toStdString();
  // Every page had boxes to flip, the context-menu ones being hidden here.
  EXPECT_GT(toggled.size(), 30u);
  for (const std::string& name : toggled) {
    const auto was = before.find(name);
    const auto now = Stored(name);
    ASSERT_TRUE(was != before.end() && now) << name;
    EXPECT_EQ(now->integer, 1 - was->second.integer) << name;
  }
  const struct {
    const char* name;
    int value;
  } numbers[] = {{"StayOnTop", 1},        {"FullRowSelect", 1},   {"ShowFilter", 1},    {"EnableTray", 0},
                 {"ShortcutDesktop", 1},  {"ShortcutStartMenu", 1}, {"StartupWizard", 1}, {"StartupOpen", 0},
                 {"BtnCloseArchive", 1},  {"BtnNewArchive", 0},   {"DoubleClickSel", 0}, {"MouseSelection", 3},
                 {"OpenLast", 0},         {"OpenSystem", 0},      {"AddLast", 0},       {"AddSame", 1},
                 {"ExtractLast", 1},      {"ExtractSame", 0},     {"ViewerType", 2},    {"AVProduct", 2},
                 {"DefaultExplorerTab", 2}, {"adPath", 1},        {"adArcType", 3},     {"adCompression", 2},
                 {"MaxFilesInfo", 20},    {"MRUList", 4},         {"DoubleClick", 2},   {"ListFormat", 1},
                 {"ShowMRU", 0},          {"ConfirmCompress", 0}, {"itDateInfo", 0},    {"ColCRC", 1}};
  for (const auto& n : numbers) {
    const auto value = Stored(n.name);
    ASSERT_TRUE(value) << n.name;
    EXPECT_EQ(value->integer, n.value) << n.name;
  }
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"OpenFolder", "/srv/open"},       {"CheckoutBaseFolder", "/srv/checkout"},
               {"TemporaryFolder", "/srv/temp"},  {"DefaultViewer", "/bin/sh"},
               {"VirusScanner", "/bin/sh"},      {"Parameters", "-r --no-summary"}};
  for (const auto& t : texts) EXPECT_EQ(Stored(t.name)->text, t.text) << t.name;
  for (const auto& ext : app::kAssociationExtensions) {
    const auto flag = Stored(std::string(ext.flag));
    ASSERT_TRUE(flag) << ext.flag;
    EXPECT_EQ(flag->integer, 1) << ext.flag;
  }

  // Applied at once: the window stays on top, the toolbar and the columns are built anew, and
  // the desktop entries follow the boxes.
  EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  bool close_button = false;
  for (QToolButton* b : window_->Toolbar()->findChildren<QToolButton*>()) close_button |= b->text() == "Close";
  EXPECT_TRUE(close_button);
  QAbstractItemModel* model = window_->List()->model();
  bool crc_column = false;
  for (int c = 0; c < model->columnCount(); ++c) crc_column |= model->headerData(c, Qt::Horizontal).toString() == "CRC";
  EXPECT_TRUE(crc_column);
  EXPECT_TRUE(std::filesystem::exists(tmp_ / "Desktop/orvix.desktop"));
  EXPECT_TRUE(std::filesystem::exists(tmp_ / "data/applications/orvix.desktop"));
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "config/autostart/orvix-tray.desktop"));
  std::ifstream entry(tmp_ / "data/applications/orvix.desktop");
  const std::string entry_text(std::istreambuf_iterator<char>(entry), {});
  EXPECT_NE(entry_text.find("\nMimeType=application/x-ace;application/x-arc;"), std::string::npos);

  // "Enable file associations" off gives every extension up.
  Configure(5, {[](TfmConfig& d) {
    Control<QCheckBox>(d, "EnableAssociations")->setChecked(false);
    Ok(d);
  }});
  EXPECT_EQ(Stored("EnableAssociations")->integer, 0);
  for (const auto& ext : app::kAssociationExtensions) EXPECT_EQ(Stored(std::string(ext.flag))->integer, 0) << ext.flag;
}

TEST_F(ConfigDialogTest, CancelStoresNothing) {
  const auto before = Dump();
  Configure(0, {[&](TfmConfig& d) {
    Control<QCheckBox>(d, "ColCRC")->setChecked(true);
    Control<QSpinBox>(d, "MRUList")->setValue(2);
    Control<QRadioButton>(d, "ViewerType_3")->click();
    d.findChild<QPushButton*>("cancel")->click();
  }});
  EXPECT_EQ(Dump(), before);
  EXPECT_FALSE(window_->Controller().Settings().ColCRC);
  EXPECT_TRUE(box_texts_.isEmpty());
}

TEST_F(ConfigDialogTest, RefusedOkShowsEachTextAndTheProgramsPage) {
  Configure(0, {
                   [](TfmConfig& d) {
                     Control<QComboBox>(d, "AVProduct")->setCurrentIndex(1);
                     Control<QLineEdit>(d, "VirusScanner")->setText("/nowhere/scanner");
                     Control<QRadioButton>(d, "ViewerType_1")->click();
                     Ok(d);
                   },
                   [](TfmConfig& d) {
                     EXPECT_EQ(d.Tabs()->currentWidget(), d.Page(TConfigPage::kProgramLocations));
                     Control<QLineEdit>(d, "VirusScanner")->clear();
                     Ok(d);
                   },
                   [](TfmConfig& d) {
                     EXPECT_TRUE(d.isVisible());
                     Control<QRadioButton>(d, "ViewerType_0")->click();
                     Ok(d);
                   },
               });
  EXPECT_EQ(box_texts_, (QStringList{BoxText(app::kInvalidScannerText), BoxText(app::kInvalidViewerText)}));
  EXPECT_EQ(Stored("AVProduct")->integer, 1);
}

TEST_F(ConfigDialogTest, PagesKeepTheirNumbersAndUnusablePagesSayWhy) {
  UseDesktopFolders(/*tray=*/false);
  const struct {
    int asked;
    TConfigPage shown;
  } cases[] = {{6, TConfigPage::kTrayTool}, {42, TConfigPage::kView}, {3, TConfigPage::kProgramLocations}};
  for (const auto& c : cases) {
    Configure(c.asked, {[&](TfmConfig& d) {
      ASSERT_EQ(d.Tabs()->count(), app::kConfigPageCount);
      for (int i = 0; i < app::kConfigPageCount; ++i)
        EXPECT_EQ(d.Tabs()->indexOf(d.Page(static_cast<TConfigPage>(i))), i);
      EXPECT_EQ(d.Tabs()->currentWidget(), d.Page(c.shown)) << c.asked;
      // No tray program here: its page is there, disabled, and says why.
      QWidget* tray = d.Page(TConfigPage::kTrayTool);
      auto* reason = tray->findChild<QLabel*>("disabledReason");
      ASSERT_NE(reason, nullptr);
      EXPECT_EQ(reason->text(), QString::fromUtf8(app::kTrayMissingText.data()));
      EXPECT_FALSE(tray->findChild<QCheckBox*>("EnableTray")->isEnabledTo(tray));
      // No file-manager integration: the context-menu boxes give way to a note; the rest stays.
      QWidget* shell = d.Page(TConfigPage::kShellExtensions);
      EXPECT_FALSE(shell->findChild<QWidget*>("contextMenuGroups")->isVisibleTo(shell));
      EXPECT_TRUE(shell->findChild<QLabel*>("contextMenuNote")->isVisibleTo(shell));
      EXPECT_TRUE(shell->findChild<QComboBox*>("adArcType")->isEnabledTo(shell));
      EXPECT_TRUE(d.Page(TConfigPage::kFileAssociations)->findChild<QLabel*>("disabledReason") == nullptr);
      EXPECT_TRUE(Control<QCheckBox>(d, "ShortcutDesktop")->isVisibleTo(d.Page(TConfigPage::kMiscellaneous)));
    }});
  }
  // The toolbar's menu opens the toolbar page.
  QAction* configure = window_->ToolbarMenu()->findChild<QAction*>("configureToolbar");
  ASSERT_NE(configure, nullptr);
  bool toolbar_page = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TfmConfig*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    toolbar_page = d->Tabs()->currentWidget() == d->Page(TConfigPage::kToolbar);
    d->reject();
  });
  configure->trigger();
  EXPECT_TRUE(toolbar_page);
}

TEST_F(ConfigDialogTest, DefaultsStartUpPairAndUnderlineChoicesFollowTheClicks) {
  Configure(0, {[](TfmConfig& d) {
    QCheckBox* open = Control<QCheckBox>(d, "StartupOpen");
    QCheckBox* wizard = Control<QCheckBox>(d, "StartupWizard");
    open->click();
    wizard->click();
    EXPECT_TRUE(wizard->isChecked());
    EXPECT_FALSE(open->isChecked());
    open->click();
    EXPECT_FALSE(wizard->isChecked());

    // Underlining is a single-click matter.
    EXPECT_FALSE(Control<QRadioButton>(d, "MouseSelection_1")->isEnabled());
    Control<QRadioButton>(d, "DoubleClickSel_0")->click();
    EXPECT_TRUE(Control<QRadioButton>(d, "MouseSelection_1")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(d, "OpenFolder")->isEnabled());
    Control<QRadioButton>(d, "OpenChoice_Fixed")->click();
    EXPECT_TRUE(Control<QLineEdit>(d, "OpenFolder")->isEnabled());

    Control<QCheckBox>(d, "ColDate")->setChecked(false);
    Control<QCheckBox>(d, "ColCRC")->setChecked(true);
    Control<QCheckBox>(d, "ShowGridLines")->setChecked(true);
    Control<QPushButton>(d, "defaults")->click();
    EXPECT_TRUE(Control<QCheckBox>(d, "ColDate")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(d, "ColCRC")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(d, "ShowGridLines")->isChecked());
    // Defaults leave the other pages' choices alone.
    EXPECT_TRUE(Control<QCheckBox>(d, "StartupOpen")->isChecked());

    // The tied association boxes move together.
    Control<QCheckBox>(d, "AssocLzh")->setChecked(true);
    EXPECT_TRUE(Control<QCheckBox>(d, "AssocLha")->isChecked());
    EXPECT_NE(Control<QLabel>(d, "tipTestArea")->toolTip().indexOf(" Type: ZIP "), -1);
  }});
}

// Every page draws; with ORVIX_SCREENSHOT_DIR set the pictures go there, for the documentation
// (scripts/config_screenshots.sh).
TEST_F(ConfigDialogTest, ScreenshotOfEveryPage) {
  const char* wanted = getenv("ORVIX_SCREENSHOT_DIR");
  const std::string dir = wanted && *wanted ? std::string(wanted) : std::string(tmp_ / "screenshots");
  std::filesystem::create_directories(dir);
  UseDesktopFolders(/*tray=*/true);
  Configure(0, {[&dir](TfmConfig& d) {
    d.resize(d.sizeHint().expandedTo(QSize(840, 560)));
    for (int i = 0; i < app::kConfigPageCount; ++i) {
      d.ShowPage(static_cast<TConfigPage>(i));
      const QString name = QString("%1/config_page_%2_%3.png")
                               .arg(Q(dir))
                               .arg(i)
                               .arg(Q(app::kConfigPages[i].caption).toLower().replace(' ', '_'));
      EXPECT_TRUE(d.grab().save(name)) << name.toStdString();
    }
  }});
}

}  // namespace
}  // namespace orvix::windows
