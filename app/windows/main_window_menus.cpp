// TfmMain: the actions, the menu bar, the Sort menu, the toolbar and its menu.
#include "app/windows/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/windows/qt_text.h"
#include "app/windows/theme_icons.h"

namespace orvix::windows {

using app::AppSettings;
using app::kActions;
using app::TAction;
using app::TActionInfo;
using app::TMainController;
using app::ToolbarLookFor;
using app::TToolbarLook;
using enum app::TAction;

namespace {

// The toolbar's buttons in their fixed order, each with its setting.
struct TToolButton {
  std::string_view caption;
  TAction action;
  bool AppSettings::*setting;
};
constexpr TToolButton kToolButtons[] = {
    {"New", acNewArchive, &AppSettings::BtnNewArchive},
    {"Open", acOpenArchive, &AppSettings::BtnOpenArchive},
    {"Close", acCloseArchive, &AppSettings::BtnCloseArchive},
    {"Extract", acExtract, &AppSettings::BtnExtractFiles},
    {"Add", acAdd, &AppSettings::BtnAddFiles},
    {"Delete", acDelete, &AppSettings::BtnDeleteFiles},
    {"View", acViewSelected, &AppSettings::BtnViewFiles},
    {"CheckOut", acCheckOut, &AppSettings::BtnCheckOut},
    {"Install", acInstall, &AppSettings::BtnInstall},
    {"Wizard", acWizard, &AppSettings::BtnWizard},
    {"Test", acTest, &AppSettings::BtnTestArchive},
    {"Scan", acVirusScan, &AppSettings::BtnVirusScan},
    {"Make .Exe", acMakeSFX, &AppSettings::BtnMakeExe},
    {"Explorer", acShowExplorer, &AppSettings::BtnExplorer},
    {"Filter", acShowFilter, &AppSettings::BtnFilter},
    {"Properties", acProperties, &AppSettings::BtnProperties},
    {"Comment", acViewComment, &AppSettings::BtnComment},
    {"Print", acPrint, &AppSettings::BtnPrintContentList},
    {"Config", acConfigure, &AppSettings::BtnConfiguration},
    {"Help", acHelpContents, &AppSettings::BtnHelp},
    {"Exit", acExit, &AppSettings::BtnExit},
};

}  // namespace

void TfmMain::BuildActions() {
  for (const TActionInfo& info : kActions) {
    auto* a = new QAction(Q(info.caption), this);
    a->setObjectName(Q(info.name));
    a->setIcon(ActionIcon(info.id));
    a->setEnabled(false);
    actions_[info.id] = a;
  }
  actions_[acOpenArchive]->setShortcut(QKeySequence::Open);
  actions_[acRefresh]->setShortcut(QKeySequence::Refresh);
  actions_[acSelectAll]->setShortcut(QKeySequence::SelectAll);
  actions_[acFind]->setShortcut(QKeySequence::Find);
  actions_[acFindNext]->setShortcut(QKeySequence::FindNext);
  actions_[acExit]->setShortcut(QKeySequence::Quit);
  actions_[acShowFilter]->setCheckable(true);
  actions_[acShowExplorer]->setCheckable(true);
  actions_[acShowExplorer]->setChecked(true);

  // Every command goes to the controller, which finds its handler in the command table.
  for (const TActionInfo& info : kActions) {
    connect(actions_[info.id], &QAction::triggered, this, [this, id = info.id] { controller_->Execute(id); });
  }
}

void TfmMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(actions_[acNewArchive]);
  file->addAction(actions_[acOpenArchive]);
  recent_menu_ = file->addMenu(tr("&Reopen"));
  file->addAction(actions_[acCloseArchive]);
  file->addAction(actions_[acRefresh]);
  file->addSeparator();
  for (TAction a : {acMoveArchive, acCopyArchive, acRenameArchive, acDeleteArchive, acProperties})
    file->addAction(actions_[a]);
  file->addSeparator();
  for (TAction a : {acPrint, acExportList, acMailArchive}) file->addAction(actions_[a]);
  file->addSeparator();
  file->addAction(actions_[acExit]);

  QMenu* act = menuBar()->addMenu(tr("&Actions"));
  for (TAction a : {acExtract, acAdd, acDelete, acViewSelected, acTest, acCheckOut, acInstall, acVirusScan,
                    acMakeSFX, acPassword, acViewComment})
    act->addAction(actions_[a]);
  act->addSeparator();
  act->addAction(actions_[acCancelTask]);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  for (TAction a : {acSelectAll, acDeselectAll, acInvertSelection, acSelectGroup, acDeselectGroup})
    edit->addAction(actions_[a]);
  edit->addSeparator();
  edit->addAction(actions_[acFind]);
  edit->addAction(actions_[acFindNext]);
  sort_menu_ = edit->addMenu(tr("&Sort"));

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->addAction(actions_[acShowExplorer]);
  view->addAction(actions_[acShowFilter]);
  view->addAction(actions_[acViewLastOutput]);

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  for (TAction a : {acConvert, acUUEncode, acRepair, acBatch, acWizard}) tools->addAction(actions_[a]);
  tools->addSeparator();
  tools->addAction(actions_[acQuickBackup]);
  tools->addAction(actions_[acManageBackups]);

  QMenu* options = menuBar()->addMenu(tr("&Options"));
  options->addAction(actions_[acConfigure]);
  options->addAction(actions_[acFavorites]);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(actions_[acHelpContents]);
  help->addAction(actions_[acAbout]);
}

void TfmMain::GenerateSortMenu() {
  sort_menu_->clear();
  for (const auto& [caption, id] : controller_->View().GenerateSortMenu()) {
    QAction* a = sort_menu_->addAction(Q(caption));
    a->setData(static_cast<int>(id));  // the column's identity, not its position
    connect(a, &QAction::triggered, this, [this, id = id] {
      controller_->SortByMenu(id);
      UpdateSortIndicator();
    });
  }
}

void TfmMain::BuildToolbarMenu() {
  toolbar_menu_ = new QMenu(this);
  using Option = TMainController::TToolbarOption;
  auto add = [this](const QString& caption, Option option) {
    QAction* a = toolbar_menu_->addAction(caption);
    a->setCheckable(true);
    a->setData(static_cast<int>(option));
    connect(a, &QAction::toggled, this, [this, option](bool on) {
      controller_->SetToolbarOption(option, on);
      applied_.toolbar = ToolbarLookFor(controller_->Settings());
      GenerateToolbar();
    });
  };
  add(tr("Show Text"), Option::kButtonText);
  add(tr("Show Tool Tips"), Option::kToolTips);
  add(tr("Use Flat Buttons"), Option::kFlatButtons);
  toolbar_menu_->addSeparator();
  QAction* configure = toolbar_menu_->addAction(tr("Configure Toolbar"));
  configure->setObjectName("configureToolbar");
  connect(configure, &QAction::triggered, this,
          [this] { controller_->CmdConfigure(static_cast<int>(app::TConfigPage::kToolbar)); });
}

void TfmMain::GenerateToolbar() {
  const AppSettings& s = controller_->Settings();
  const TToolbarLook& look = applied_.toolbar;
  if (!toolbar_) {
    toolbar_ = addToolBar(tr("Toolbar"));
    toolbar_->setObjectName("toolbar");
    toolbar_->setMovable(false);
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { toolbar_menu_->popup(toolbar_->mapToGlobal(pos)); });
  }
  // The menu's checks follow the settings; setting them must not store them again.
  const QList<QAction*> options = toolbar_menu_->actions();
  const bool checks[] = {look.captions, look.tool_tips, look.flat};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker quiet(options[i]);
    options[i]->setChecked(checks[i]);
  }
  toolbar_->clear();
  int count = 0;
  for (const TToolButton& b : kToolButtons) {
    if (!(s.*b.setting)) continue;
    QAction* a = actions_[b.action];
    auto* button = new QToolButton(toolbar_);
    button->setDefaultAction(a);
    button->setText(Q(b.caption));
    button->setToolTip(look.tool_tips ? Q(b.caption) : QString());
    button->setToolButtonStyle(look.captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    if (look.captions) {
      button->setMinimumSize(look.button_width, look.button_height);
    } else {
      button->setFixedSize(look.button_width, look.button_height);
    }
    if (b.action == acOpenArchive) {
      button->setMenu(recent_menu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolbar_->addWidget(button);
    button->setAutoRaise(look.flat);  // after adding: a toolbar makes its buttons flat
    ++count;
  }
  toolbar_->setVisible(count > 0);
}

}  // namespace orvix::windows
