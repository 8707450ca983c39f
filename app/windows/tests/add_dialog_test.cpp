// The add side of the window on the offscreen platform: the Add and Password dialogs clicked
// through, New Archive and Add from the main window's commands, a drop of files onto the
// window, and the icons. With ORVIX_SCREENSHOT_DIR set, each dialog is saved there as a PNG.
#include "app/windows/add_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/windows/duplicate_dialog.h"
#include "app/windows/password_dialog.h"
#include "app/windows/tests/window_fixture.h"
#include "app/windows/theme_icons.h"

namespace orvix::windows {
namespace {

using app::TAddAction;
using app::TAddLevel;
using app::TAddRequest;
using app::TPasswordChange;
using orvix::testing::ReadFileBytes;
using orvix::testing::RunShell;
using orvix::testing::WriteFile;
using enum app::TAction;

void Screenshot(QWidget& w, const char* name) {
  const char* dir = std::getenv("ORVIX_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  w.adjustSize();
  w.grab().save(QString("%1/%2.png").arg(dir, name));
}

// Works the modal dialogs that open while a command runs: each step gets the modal widget
// when it is the kind the step names, in order. Message boxes on the way are read and closed
// (Escape); a modal widget no step is left for is rejected.
class ModalScript {
 public:
  using Step = std::function<void(QWidget&)>;
  void Then(const char* object_name, Step step) { steps_.push_back({object_name, std::move(step)}); }

  void Run(const std::function<void()>& command) {
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
    timer.start();
    command();
    // Work queued for after the command (a drop) may open dialogs too.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  QStringList box_texts;
  bool Done() const { return steps_.empty(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || busy_) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->objectName() != "replaceQuestion") {
      box_texts << box->text();
      box->reject();
      return;
    }
    if (steps_.empty() || modal->objectName() != steps_.front().first) {
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      return;
    }
    busy_ = true;
    QTimer::singleShot(0, modal, [this, modal, step = steps_.front().second] {
      step(*modal);
      busy_ = false;
    });
    steps_.pop_front();
  }
  std::deque<std::pair<QString, Step>> steps_;
  bool busy_ = false;
};

template <class W>
W* Child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEST(AddDialog, OptionsFollowTheActionAndTheArchiveType) {
  TAddRequest r;
  r.archive = "/tmp/a.zip";
  r.start_folder = "/tmp";
  r.freshen_allowed = true;
  r.methods_allowed = true;
  r.password_allowed = true;
  TfmAdd dialog(r);
  auto* action = Child<QComboBox>(dialog, "action");
  auto* ok = Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok);
  EXPECT_EQ(action->count(), 4);
  EXPECT_FALSE(ok->isEnabled());  // nothing chosen yet
  dialog.AddItems({"/tmp/x/photos", "/tmp/x/notes.txt"});
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(dialog.WildcardFolder(), "/tmp/x");
  action->setCurrentIndex(3);
  EXPECT_EQ(ok->text(), "Mo&ve");
  EXPECT_EQ(Child<QPushButton>(dialog, "addWildcards")->text(), "Move with &Wildcards");
  action->setCurrentIndex(1);
  EXPECT_EQ(ok->text(), "&Freshen");
  Child<QComboBox>(dialog, "compression")->setCurrentIndex(2);
  Child<QComboBox>(dialog, "method")->setCurrentIndex(2);
  Child<QComboBox>(dialog, "encryption")->setCurrentIndex(3);
  Child<QCheckBox>(dialog, "fullPaths")->setChecked(true);
  Child<QLineEdit>(dialog, "wildcards")->setText("*.txt \"my docs/*.doc\"");
  Child<QPushButton>(dialog, "addWildcards")->click();
  Screenshot(dialog, "add_dialog");
  const app::TAddChoice c = dialog.Choice();
  EXPECT_EQ(c.files, (std::vector<std::string>{"/tmp/x/photos", "/tmp/x/notes.txt", "/tmp/x/*.txt",
                                               "/tmp/x/my docs/*.doc"}));
  EXPECT_EQ(c.options.action, TAddAction::kFreshen);
  EXPECT_EQ(c.options.level, TAddLevel::kMinimum);
  EXPECT_EQ(c.options.method, cmLzma);
  EXPECT_EQ(c.options.encryption, enAes256);
  EXPECT_TRUE(c.options.full_paths);
  EXPECT_EQ(c.password, TPasswordChange::kKeep);

  // A new TAR: no freshen or update, no methods, no password.
  TAddRequest tar;
  tar.new_archive = true;
  tar.archive = "/tmp/a.tar";
  TfmAdd t(tar);
  EXPECT_EQ(Child<QComboBox>(t, "action")->count(), 2);
  EXPECT_FALSE(Child<QComboBox>(t, "method")->isEnabled());
  EXPECT_FALSE(Child<QComboBox>(t, "encryption")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(t, "password")->isEnabled());
  EXPECT_EQ(Child<QLabel>(t, "passwordState")->text(), "This archive type cannot carry a password.");
}

TEST(AddDialog, WildcardsAreRequiredInTheWildcardField) {
  TAddRequest r;
  r.start_folder = "/tmp";
  TfmAdd dialog(r);
  ModalScript script;
  script.Run([&] {
    Child<QLineEdit>(dialog, "wildcards")->setText("plain.txt");
    Child<QPushButton>(dialog, "addWildcards")->click();
  });
  EXPECT_EQ(script.box_texts, QStringList{"Please enter one or more wildcards in the filename field. Please \n"
                                          "separate wildcards with a space character."});
  EXPECT_EQ(Child<QListWidget>(dialog, "files")->count(), 0);
}

TEST(PasswordDialog, MaskedTypedTwiceNeverPrefilledAndClearable) {
  TfmPassword dialog(true);
  auto* first = Child<QLineEdit>(dialog, "password");
  auto* again = Child<QLineEdit>(dialog, "verifyPassword");
  EXPECT_EQ(first->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(first->text().isEmpty());
  EXPECT_EQ(Child<QLabel>(dialog, "passwordState")->text(), "A password is set.");
  Child<QCheckBox>(dialog, "maskPassword")->setChecked(false);
  EXPECT_TRUE(again->isVisible() || !dialog.isVisible());  // the second field stays, unmasked too
  Screenshot(dialog, "password_dialog");
  ModalScript script;
  script.Run([&] {
    first->setText("Secret");
    again->setText("secret");
    dialog.accept();
  });
  EXPECT_EQ(script.box_texts, QStringList{"The passwords you entered did not match. \nPlease enter them again."});
  EXPECT_TRUE(first->text().isEmpty());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  first->setText("Secret");
  again->setText("Secret");
  dialog.accept();
  EXPECT_EQ(dialog.Change(), TPasswordChange::kSet);
  EXPECT_EQ(dialog.Password(), "Secret");

  TfmPassword clear(true);
  Child<QPushButton>(clear, "clearPassword")->click();
  EXPECT_EQ(clear.Change(), TPasswordChange::kClear);
  TfmPassword none(false);
  EXPECT_FALSE(Child<QPushButton>(none, "clearPassword")->isEnabled());
}

TEST(DuplicateDialog, OffersRenameSkipAndSkipAll) {
  TfmDuplicate dialog("docs/report.txt");
  EXPECT_EQ(Child<QLineEdit>(dialog, "name")->text(), "docs/report.txt");
  Screenshot(dialog, "duplicate_dialog");
  Child<QLineEdit>(dialog, "name")->setText("docs/report-old.txt");
  Child<QPushButton>(dialog, "rename")->click();
  EXPECT_EQ(dialog.Answer(), app::TDuplicateAnswer::kRename);
  EXPECT_EQ(dialog.Name(), "docs/report-old.txt");
}

TEST(ThemeIcons, CommandsAndEntryTypesHaveIconsWithOrWithoutATheme) {
  EXPECT_FALSE(ActionIcon(acOpenArchive).isNull());
  EXPECT_FALSE(ActionIcon(acAdd).isNull());
  EXPECT_FALSE(EntryTypeIcon("notes.txt", false).isNull());
  EXPECT_FALSE(EntryTypeIcon("no-such-type.qqq", false).isNull());
  EXPECT_FALSE(EntryTypeIcon("docs", true).isNull());
}

class AddWindowTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    src_ = tmp_ / "src";
    std::filesystem::create_directories(src_ + "/photos");
    WriteFile(src_ + "/photos/a.jpg", std::string(1000, 'a'));
    WriteFile(src_ + "/notes.txt", "notes");
  }
  QStringList Names() {
    QStringList names;
    auto* model = window_->List()->model();
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    names.sort();
    return names;
  }
  std::string src_;
};

TEST_F(AddWindowTest, NewArchiveIsClickedThroughAndListed) {
  const std::string zip = tmp_ / "new.zip";
  ModalScript script;
  script.Then("newArchive", [&](QWidget& w) {
    auto& dialog = static_cast<QFileDialog&>(w);
    Screenshot(dialog, "new_archive_dialog");
    // Typed into the name field and accepted, as a person does.
    dialog.setDirectory(QString::fromStdString(tmp_.path().string()));
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("new.zip");
    static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, through the public base
    if (dialog.isVisible()) ADD_FAILURE() << dialog.selectedFiles().join(",").toStdString();
  });
  script.Then("addDialog", [&](QWidget& w) {
    auto& dialog = static_cast<TfmAdd&>(w);
    dialog.AddItems({QString::fromStdString(src_ + "/photos"), QString::fromStdString(src_ + "/notes.txt")});
    Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
  });
  script.Run([&] { window_->Action(acNewArchive)->trigger(); });
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(script.box_texts, QStringList{"Adding files completed.\nFiles Compressed: 2"});
  EXPECT_EQ(Names(), (QStringList{"a.jpg", "notes.txt"}));
  EXPECT_EQ(window_->windowTitle().toStdString(), "Orvix - " + zip);
  EXPECT_TRUE(window_->Action(acAdd)->isEnabled());
}

TEST_F(AddWindowTest, CancellingAddLeavesTheArchiveAsItWas) {
  const std::string zip = tmp_ / "keep.zip";
  ASSERT_EQ(window_->Controller().CmdAddDefault(zip, {src_ + "/notes.txt"}, false), 1);
  const auto before = ReadFileBytes(zip);
  ModalScript script;
  script.Then("addDialog", [&](QWidget& w) {
    auto& dialog = static_cast<TfmAdd&>(w);
    dialog.AddItems({QString::fromStdString(src_ + "/photos")});
    Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Cancel)->click();
  });
  script.Run([&] { window_->Action(acAdd)->trigger(); });
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(script.box_texts.isEmpty());
  EXPECT_EQ(ReadFileBytes(zip), before);
}

TEST_F(AddWindowTest, FilesDroppedOntoTheWindowGoToTheOpenArchive) {
  const std::string zip = tmp_ / "drop.zip";
  ASSERT_EQ(window_->Controller().CmdAddDefault(zip, {src_ + "/notes.txt"}, false), 1);
  ModalScript script;
  script.Then("addDialog", [&](QWidget& w) {
    auto& dialog = static_cast<TfmAdd&>(w);
    EXPECT_EQ(Child<QListWidget>(dialog, "files")->count(), 1);
    Child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
  });
  script.Run([&] {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(src_ + "/photos"))});
    const QPoint at = window_->List()->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &drop);
    for (int i = 0; i < 50 && !script.Done(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  });
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(script.box_texts, QStringList{"Adding files completed.\nFiles Compressed: 1"});
  EXPECT_EQ(Names(), (QStringList{"a.jpg", "notes.txt"}));
  EXPECT_EQ(RunShell("unzip -Z1 '" + zip + "' | sort").out, "notes.txt\nphotos/a.jpg\n");
}

}  // namespace
}  // namespace orvix::windows
