// The extract, overwrite and password dialogs and Delete, clicked through on the offscreen
// platform over the real window; and the drag out of the list. Screenshots of the dialogs go to
// ORVIX_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/windows/archive_list_model.h"
#include "app/windows/extract_dialog.h"
#include "app/windows/overwrite_dialog.h"
#include "app/windows/password_required_dialog.h"
#include "app/windows/tests/window_fixture.h"
#include "tests/support/folder_paths.h"
#include "tests/support/wrong_password.h"

namespace orvix::windows {
namespace {

namespace fs = std::filesystem;
using app::TOverwriteAnswer;
using enum app::TAction;
using orvix::testing::FilesBelow;
using orvix::testing::ReadText;
using orvix::testing::RunShell;
using Names = std::set<std::string>;


void Shoot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("ORVIX_SCREENSHOT_DIR");
  if (!dir.isEmpty()) w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

class ExtractDialogsTest : public testing::WindowFixture {
 protected:
  using Step = std::function<void(QWidget*)>;

  // Works the modal windows that come up, one step each, in order; box texts are collected.
  // A step runs from a timer of its own, so that a box it opens (in a nested event loop) is
  // worked by the next step.
  void Run(std::vector<Step> steps, const std::function<void()>& command) {
    auto remaining = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
    auto last = std::make_shared<QPointer<QWidget>>();
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [remaining, last] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || remaining->empty() || (!last->isNull() && *last == modal)) return;
      *last = modal;
      QTimer::singleShot(0, modal, [modal, step = remaining->front()] { step(modal); });
      remaining->pop_front();
    });
    timer.start();
    command();
    EXPECT_TRUE(remaining->empty()) << remaining->size() << " steps left";
  }
  // A step that reads a message box and presses button.
  Step Box(QMessageBox::StandardButton button = QMessageBox::Ok) {
    return [this, button](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << w->metaObject()->className();
      texts_ << box->text();
      box->button(button)->click();
    };
  }
  template <class D>
  static std::function<void(QWidget*)> On(std::function<void(D&)> act) {
    return [act](QWidget* w) {
      auto* d = qobject_cast<D*>(w);
      ASSERT_NE(d, nullptr) << w->metaObject()->className();
      act(*d);
    };
  }

  std::string MakeZip() {
    const std::string zip = tmp_ / "n.zip";
    EXPECT_EQ(RunShell("python3 -c 'import sys,zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                       "for n in [\"Report*.txt\", \"Report-final.txt\", \"readme\", \"README\", \"sub/deep.txt\"]:"
                       " z.writestr(n, \"data of \" + n)\n"
                       "z.close()' '" + zip + "'")
                  .status,
              0);
    return zip;
  }
  void Open(const std::string& zip) {
    window_->Controller().OpenChosenFile(zip);
    ASSERT_EQ(window_->Controller().ArchiveFile(), zip);
  }
  // Selects the rows whose entries are named, through the list as a click would.
  void Select(const Names& names) {
    QTableView* list = window_->List();
    list->clearSelection();
    const app::TArchiveView& view = window_->Controller().View();
    for (int row = 0; row < view.RowCount(); ++row) {
      if (names.contains(view.FullName(row)))
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ASSERT_EQ(view.SelectedCount(), static_cast<int>(names.size()));
  }
  Names Stored(const std::string& zip) {
    Names out;
    std::istringstream lines(RunShell("zipinfo -1 '" + zip + "'").out);
    for (std::string line; std::getline(lines, line);) out.insert(line);
    return out;
  }

  QStringList texts_;
};

TEST_F(ExtractDialogsTest, ExtractDialogClickedThrough) {
  Open(MakeZip());
  Select({"Report*.txt", "readme"});
  ASSERT_TRUE(window_->Action(acExtract)->isEnabled());
  const fs::path out = tmp_.path() / "out";
  Run({On<TfmExtract>([&](TfmExtract& d) {
         EXPECT_TRUE(d.ScopeButton(app::TExtractScope::kSelected)->isChecked());
         EXPECT_EQ(d.ScopeButton(app::TExtractScope::kSelected)->text(), "&Selected files (2)");
         EXPECT_EQ(d.ScopeButton(app::TExtractScope::kShown)->text(), "Files shown in the &list (5)");
         EXPECT_TRUE(d.UseStoredDirs()->isChecked());
         d.Destination()->clear();
         Shoot(&d, "extract_dialog");
         d.ExtractButton()->click();
       }),
       Box(),  // an empty destination is refused; the dialog comes back
       On<TfmExtract>([&](TfmExtract& d) {
         d.Destination()->setText(QString::fromStdString(out.string()));
         d.ExtractButton()->click();
       }),
       Box()},
      [&] { window_->Action(acExtract)->trigger(); });
  EXPECT_EQ(texts_, (QStringList{"You must enter a valid directory to extract to.",
                                 "Extraction completed.\n\nFiles Extracted: 2"}));
  EXPECT_EQ(FilesBelow(out), (Names{"Report*.txt", "readme"}));

  // Whole archive, files kept: nothing is replaced, and the result says what was skipped.
  texts_.clear();
  Run({On<TfmExtract>([&](TfmExtract& d) {
         d.Destination()->setText(QString::fromStdString(out.string()));
         d.ScopeButton(app::TExtractScope::kWhole)->click();
         d.Overwrite()->setCurrentIndex(2);
         d.ExtractButton()->click();
       }),
       Box()},
      [&] { window_->Action(acExtract)->trigger(); });
  EXPECT_EQ(texts_, QStringList{"Extraction completed with problems: 3 extracted, 0 failed, 2 skipped (see View "
                                "Last Output)."});
  EXPECT_EQ(FilesBelow(out), (Names{"Report*.txt", "Report-final.txt", "readme", "README", "sub/deep.txt"}));

  // Cancel changes nothing and says nothing.
  texts_.clear();
  Run({On<TfmExtract>([&](TfmExtract& d) { d.reject(); })}, [&] { window_->Action(acExtract)->trigger(); });
  EXPECT_TRUE(texts_.empty());
}

TEST_F(ExtractDialogsTest, OverwriteDialogRenamesInTheTargetsFolder) {
  EXPECT_EQ(TfmOverwrite::FactsLine({"x", 5000000000LL, "2024-01-02 03:04"}), "5,000,000,000 bytes, 2024-01-02 03:04");
  Open(MakeZip());
  const fs::path out = tmp_.path() / "out";
  fs::create_directories(out / "sub");
  std::ofstream(out / "readme") << "old";
  std::ofstream(out / "sub/deep.txt") << "old";
  Select({"readme", "sub/deep.txt"});
  auto extract = On<TfmExtract>([&](TfmExtract& d) {
    d.Destination()->setText(QString::fromStdString(out.string()));
    d.ExtractButton()->click();
  });
  Run({extract,
       On<TfmOverwrite>([&](TfmOverwrite& d) {
         const QString all = [&] {
           QString s;
           for (auto* l : d.findChildren<QLabel*>()) s += l->text() + "|";
           return s;
         }();
         EXPECT_TRUE(all.contains("3 bytes")) << all.toStdString();
         EXPECT_TRUE(all.contains("14 bytes")) << all.toStdString();
         Shoot(&d, "overwrite_dialog");
         d.Button(TOverwriteAnswer::kRename)->click();
       }),
       On<QInputDialog>([](QInputDialog& d) {
         EXPECT_EQ(d.windowTitle(), "Rename File");
         EXPECT_EQ(d.textValue(), "readme");
         d.setTextValue("renamed");
         d.accept();
       }),
       On<TfmOverwrite>([](TfmOverwrite& d) { d.reject(); }),  // closed: No
       Box()},
      [&] { window_->Action(acExtract)->trigger(); });
  EXPECT_EQ(ReadText(out / "readme"), "old");
  EXPECT_EQ(ReadText(out / "renamed"), "data of readme");
  EXPECT_EQ(ReadText(out / "sub/deep.txt"), "old");
  EXPECT_EQ(texts_, QStringList{"Extraction completed with problems: 1 extracted, 0 failed, 1 skipped (see View "
                                "Last Output)."});
}

TEST_F(ExtractDialogsTest, PasswordDialogIsMaskedAndRefusesAnEmptyPassword) {
  const fs::path src = tmp_.path() / "src";
  fs::create_directories(src);
  std::ofstream(src / "secret.txt") << "hidden words";
  ASSERT_TRUE(orvix::testing::MakeRefusingArchive("zip -q -P right ../locked.zip secret.txt", src,
                                                  tmp_.path() / "locked.zip"));
  Open(tmp_ / "locked.zip");
  const fs::path out = tmp_.path() / "out";
  Run({On<TfmExtract>([&](TfmExtract& d) {
         d.Destination()->setText(QString::fromStdString(out.string()));
         d.ExtractButton()->click();
       }),
       On<TfmPasswordRequired>([&](TfmPasswordRequired& d) {
         EXPECT_EQ(d.Field()->echoMode(), QLineEdit::Password);
         EXPECT_TRUE(d.Mask()->isChecked());
         EXPECT_TRUE(d.Field()->text().isEmpty()) << "never pre-filled";
         Shoot(&d, "password_required_dialog");
         d.accept();  // empty: refused with a box, the dialog stays
       }),
       Box(),
       On<TfmPasswordRequired>([&](TfmPasswordRequired& d) {
         d.Field()->setText("right");
         d.accept();
       }),
       Box()},
      [&] { window_->Action(acExtract)->trigger(); });
  EXPECT_EQ(texts_, (QStringList{"You did not enter a password.", "Extraction completed.\n\nFiles Extracted: 1"}));
  EXPECT_EQ(ReadText(out / "secret.txt"), "hidden words");
}

TEST_F(ExtractDialogsTest, DeleteFromTheWindowTakesExactlyTheSelectedRows) {
  const std::string zip = MakeZip();
  Open(zip);
  Select({"Report*.txt", "readme"});
  ASSERT_TRUE(window_->Action(acDelete)->isEnabled());
  // Escape on the question is No.
  Run({[this](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        texts_ << box->text();
        box->reject();
      }},
      [&] { window_->Action(acDelete)->trigger(); });
  EXPECT_EQ(Stored(zip).size(), 5u);
  Run({Box(QMessageBox::Yes), Box()}, [&] { window_->Action(acDelete)->trigger(); });
  EXPECT_EQ(texts_, (QStringList{"Are you sure you want to\nDELETE the selected files ?",
                                 "Are you sure you want to\nDELETE the selected files ?",
                                 "2 files successfully deleted."}));
  EXPECT_EQ(Stored(zip), (Names{"Report-final.txt", "README", "sub/deep.txt"}));
  EXPECT_EQ(window_->List()->model()->rowCount(), 3) << "the list is read again";
}

TEST_F(ExtractDialogsTest, DragOutOffersTheExtractedFilesAsUrls) {
  Open(MakeZip());
  Select({"README", "sub/deep.txt"});
  QAbstractItemModel* model = window_->List()->model();
  EXPECT_TRUE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
  EXPECT_EQ(model->mimeTypes(), QStringList{"text/uri-list"});
  std::unique_ptr<QMimeData> data(model->mimeData(window_->List()->selectionModel()->selectedIndexes()));
  ASSERT_NE(data, nullptr);
  QStringList files;
  for (const QUrl& url : data->urls()) files << url.toLocalFile().section('/', -1);
  EXPECT_EQ(files, (QStringList{"README", "deep.txt"})) << "each row's own file";
  const fs::path folder = fs::path(data->urls()[0].toLocalFile().toStdString()).parent_path();
  EXPECT_EQ(FilesBelow(folder), (Names{"README", "sub/deep.txt"}));
}

}  // namespace
}  // namespace orvix::windows
