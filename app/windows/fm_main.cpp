#include "app/windows/fm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/windows/archive_list_model.h"
#include "app/windows/main_dialogs.h"

namespace orvix {

namespace {

QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Message texts carry "\r" and "\n" as the program has them; a box shows line breaks.
QString BoxText(const std::string& text) {
  QString s = Q(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

QPixmap LedPixmap(TLedColor color) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(color == TLedColor::lcRed ? QColor(Qt::red) : QColor(0, 255, 0));
  p.setPen(Qt::darkGray);
  p.drawEllipse(1, 1, 12, 12);
  return pm;
}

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

TfmMain::TfmMain(SettingsStore& store, MruList& mru, QWidget* parent)
    : QMainWindow(parent), mru_(mru), controller_(std::make_unique<TMainController>(*this, store, mru)) {
  setWindowTitle(Q(kBaseCaption));
  resize(900, 600);
  model_ = new TArchiveListModel(controller_->View(), this);

  splitter_ = new QSplitter(this);
  tree_ = new QTreeWidget(splitter_);
  tree_->setHeaderHidden(true);
  tree_->setMinimumWidth(160);
  auto* right = new QWidget(splitter_);
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  right_layout->setSpacing(0);
  BuildFilterBar(right);
  list_ = new QTableView(right);
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->verticalHeader()->hide();
  // Fixed row heights: the view never measures 100,000 rows.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->horizontalHeader()->setSectionsClickable(true);
  list_->horizontalHeader()->setSortIndicatorShown(true);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->horizontalHeader()->setStretchLastSection(true);
  right_layout->addWidget(list_);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({200, 700});
  setCentralWidget(splitter_);

  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfmMain::ListSelectionChanged);
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmMain::HeaderClicked);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &TfmMain::TreeSelectionChanged);

  progress_ = new TfmProgress(this);
  progress_->on_cancel = [this] { controller_->CancelRunningOperation(); };
  last_output_ = new TfmLastOutput(this);

  BuildActions();
  BuildMenus();
  BuildStatusBar();
}

TfmMain::~TfmMain() {
  controller_->FormDestroy();
  // The list and its model read the controller's view: they go before the controller does.
  delete splitter_;
  delete model_;
}

void TfmMain::Initialize() {
  controller_->FormCreate();
  const AppSettings& s = controller_->Settings();
  filter_bar_->setVisible(s.ShowFilter);
  actions_[acShowFilter]->setText(s.ShowFilter ? tr("Hide &Filter") : tr("Show &Filter"));
  GenerateToolbar();
  model_->Reset();
  for (int i = 0; i < model_->columnCount(); ++i)
    list_->setColumnWidth(i, ColumnInfo(model_->ColumnAt(i)).width);
  GenerateSortMenu();
  UpdateSortIndicator();
}

// ---- Building ----

void TfmMain::BuildActions() {
  for (const TActionInfo& info : kActions) {
    auto* a = new QAction(Q(info.caption), this);
    a->setObjectName(Q(info.name));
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

  TMainController& c = *controller_;
  connect(actions_[acOpenArchive], &QAction::triggered, this, [&c] { c.acOpenArchiveExecute(); });
  connect(actions_[acCloseArchive], &QAction::triggered, this, [&c] { c.acCloseArchiveExecute(); });
  connect(actions_[acRefresh], &QAction::triggered, this, [&c] { c.acRefreshExecute(); });
  connect(actions_[acExit], &QAction::triggered, this, &QWidget::close);
  connect(actions_[acSelectAll], &QAction::triggered, this, [&c] { c.acSelectAllExecute(); });
  connect(actions_[acDeselectAll], &QAction::triggered, this, [&c] { c.acDeselectAllExecute(); });
  connect(actions_[acInvertSelection], &QAction::triggered, this, [&c] { c.acInvertSelectionExecute(); });
  connect(actions_[acSelectGroup], &QAction::triggered, this, [&c] { c.acSelectGroupExecute(); });
  connect(actions_[acDeselectGroup], &QAction::triggered, this, [&c] { c.acDeselectGroupExecute(); });
  connect(actions_[acFind], &QAction::triggered, this, &TfmMain::FindCommand);
  connect(actions_[acFindNext], &QAction::triggered, this, [&c] { c.acFindNextExecute(); });
  connect(actions_[acShowFilter], &QAction::triggered, this, &TfmMain::ToggleFilterBar);
  connect(actions_[acShowExplorer], &QAction::triggered, this, &TfmMain::ToggleExplorer);
  connect(actions_[acViewLastOutput], &QAction::triggered, this, &TfmMain::ShowLastOutput);
  connect(actions_[acCancelTask], &QAction::triggered, this, [&c] { c.CancelRunningOperation(); });
  connect(actions_[acAbout], &QAction::triggered, this, [this] {
    QMessageBox::about(this, tr("About Orvix"), tr("Orvix 2.8\nA desktop archive manager."));
  });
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

void TfmMain::GenerateToolbar() {
  const AppSettings& s = controller_->Settings();
  if (!toolbar_) {
    toolbar_ = addToolBar(tr("Toolbar"));
    toolbar_->setObjectName("toolbar");
    toolbar_->setMovable(false);
  }
  toolbar_->clear();
  int count = 0;
  for (const TToolButton& b : kToolButtons) {
    if (!(s.*b.setting)) continue;
    QAction* a = actions_[b.action];
    auto* button = new QToolButton(toolbar_);
    button->setDefaultAction(a);
    button->setText(Q(b.caption));
    button->setToolTip(s.ToolTips ? Q(b.caption) : QString());
    button->setAutoRaise(s.FlatButtons);
    button->setToolButtonStyle(s.ButtonText ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    if (s.ButtonText) {
      button->setMinimumSize(46, 36);
    } else {
      button->setFixedSize(21, 21);
    }
    if (b.action == acOpenArchive) {
      button->setMenu(recent_menu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolbar_->addWidget(button);
    ++count;
  }
  toolbar_->setVisible(count > 0);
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

void TfmMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  led_ = new QLabel(bar);
  led_->setPixmap(LedPixmap(TLedColor::lcLime));
  bar->addWidget(led_);
  for (int i = 0; i < 6; ++i) {
    panels_[i] = new QLabel(bar);
    panels_[i]->setObjectName(QString("panel%1").arg(i));
  }
  panels_[0]->setMinimumWidth(65);
  panels_[0]->setAlignment(Qt::AlignCenter);
  bar->addWidget(panels_[0]);
  auto* ratio_box = new QWidget(bar);
  auto* ratio_layout = new QHBoxLayout(ratio_box);
  ratio_layout->setContentsMargins(0, 0, 0, 0);
  ratio_layout->addWidget(panels_[1]);
  gauge_ = new QProgressBar(ratio_box);
  gauge_->setRange(0, 100);
  gauge_->setTextVisible(false);
  gauge_->setFixedWidth(80);
  gauge_->setMaximumHeight(14);
  ratio_layout->addWidget(gauge_);
  bar->addWidget(ratio_box);
  for (int i = 2; i < 6; ++i) bar->addWidget(panels_[i], i == 5 ? 1 : 0);
}

void TfmMain::BuildFilterBar(QWidget* host) {
  filter_bar_ = new QWidget(host);
  auto* layout = new QHBoxLayout(filter_bar_);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(new QLabel(tr("Filter"), filter_bar_));
  filter_combo_ = new QComboBox(filter_bar_);
  filter_combo_->setEditable(true);
  filter_combo_->setMinimumWidth(200);
  filter_combo_->setInsertPolicy(QComboBox::NoInsert);
  layout->addWidget(filter_combo_);
  auto* apply = new QPushButton(tr("Apply Filter"), filter_bar_);
  auto* remove = new QPushButton(tr("Remove Filter"), filter_bar_);
  layout->addWidget(apply);
  layout->addWidget(remove);
  layout->addStretch();
  host->layout()->addWidget(filter_bar_);
  auto apply_text = [this](bool remember) {
    controller_->ApplyFilter(filter_combo_->currentText().toStdString(), remember);
    if (filter_combo_->currentText().isEmpty()) filter_combo_->setEditText("*.*");
    filter_combo_->clear();
    for (const std::string& h : controller_->FilterHistory()) filter_combo_->addItem(Q(h));
    filter_combo_->setEditText(Q(controller_->FilterText()));
    filter_combo_->setFocus();
  };
  connect(apply, &QPushButton::clicked, this, [apply_text] { apply_text(false); });
  connect(filter_combo_->lineEdit(), &QLineEdit::returnPressed, this, [apply_text] { apply_text(true); });
  connect(filter_combo_, &QComboBox::activated, this, [apply_text](int) { apply_text(false); });
  connect(remove, &QPushButton::clicked, this, [this, apply_text] {
    filter_combo_->setEditText("");
    apply_text(false);
  });
}

// ---- Commands ----

void TfmMain::ToggleFilterBar() {
  const bool show = !filter_bar_->isVisible();
  filter_bar_->setVisible(show);
  actions_[acShowFilter]->setChecked(show);
  actions_[acShowFilter]->setText(show ? tr("Hide &Filter") : tr("Show &Filter"));
}

void TfmMain::ToggleExplorer() {
  const bool show = !tree_->isVisible();
  tree_->setVisible(show);
  actions_[acShowExplorer]->setChecked(show);
  actions_[acShowExplorer]->setText(show ? tr("Hide E&xplorer") : tr("Show E&xplorer"));
}

void TfmMain::ShowLastOutput() {
  last_output_->SetText(Q(controller_->LastOutput()));
  last_output_->show();
  last_output_->raise();
}

void TfmMain::FindCommand() {
  TfmFind dialog(this);
  if (dialog.exec() == QDialog::Accepted) controller_->acFindExecute(dialog.Criteria());
}

void TfmMain::HeaderClicked(int section) {
  if (section < 0 || section >= model_->columnCount()) return;
  controller_->SortByHeader(model_->ColumnAt(section));
  UpdateSortIndicator();
}

void TfmMain::UpdateSortIndicator() {
  const TSortState& s = controller_->View().Sort();
  list_->horizontalHeader()->setSortIndicator(model_->SectionOf(s.column),
                                              s.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TfmMain::ListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (syncing_selection_) return;
  TArchiveView& view = controller_->View();
  for (const QItemSelectionRange& r : deselected) {
    for (int row = r.top(); row <= r.bottom(); ++row) view.SetSelected(row, false);
  }
  for (const QItemSelectionRange& r : selected) {
    for (int row = r.top(); row <= r.bottom(); ++row) view.SetSelected(row, true);
  }
  controller_->ListSelectionChanged();
}

void TfmMain::TreeSelectionChanged() {
  if (filling_tree_) return;
  const QList<QTreeWidgetItem*> items = tree_->selectedItems();
  if (items.isEmpty()) return;
  controller_->SelectTreeNode(items.front()->data(0, Qt::UserRole).toInt());
}

void TfmMain::closeEvent(QCloseEvent* event) {
  if (controller_->CanClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- TMainUi ----

TMsgAnswer TfmMain::ShowMessage(TMsgKind kind, TMsgButtons buttons, const std::string& text) {
  QMessageBox box(this);
  box.setWindowTitle(Q(kBaseCaption));
  box.setText(BoxText(text));
  switch (kind) {
    case TMsgKind::mkError:
      box.setIcon(QMessageBox::Critical);
      break;
    case TMsgKind::mkInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case TMsgKind::mkConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case TMsgKind::mkWarning:
      box.setIcon(QMessageBox::Warning);
      break;
  }
  QMessageBox::StandardButtons set;
  QMessageBox::StandardButton safe = QMessageBox::Cancel;
  switch (buttons) {
    case TMsgButtons::mbOK:
      set = QMessageBox::Ok;
      safe = QMessageBox::Ok;
      break;
    case TMsgButtons::mbOKCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      safe = QMessageBox::Cancel;
      break;
    case TMsgButtons::mbYesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      safe = QMessageBox::No;
      break;
    case TMsgButtons::mbYesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      safe = QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(set);
  box.setEscapeButton(safe);  // closing the box gives the safe answer
  const int r = box.exec();
  switch (r) {
    case QMessageBox::Ok:
      return TMsgAnswer::maOK;
    case QMessageBox::Yes:
      return TMsgAnswer::maYes;
    case QMessageBox::No:
      return TMsgAnswer::maNo;
    default:
      return buttons == TMsgButtons::mbYesNo ? TMsgAnswer::maNo : TMsgAnswer::maCancel;
  }
}

bool TfmMain::InputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

bool TfmMain::ChooseArchive(const std::string& start_folder, std::string& file) {
  const QString filter =
      tr("All Archive Files (*.ace *.arc *.arj *.bh *.cab *.gz *.jar *.lha *.lzh *.rar *.tar *.tgz *.uu "
         "*.uue *.xxe *.z "
         "*.zip *.zoo);;Archive Files and EXE (*.ace *.arc *.arj *.bh *.cab *.gz *.jar *.lha *.lzh *.rar "
         "*.tar *.tgz "
         "*.uu *.uue *.xxe *.z *.zip *.zoo *.exe);;All Files (*)");
  const QString chosen = QFileDialog::getOpenFileName(this, tr("Open Archive ..."), Q(start_folder), filter);
  if (chosen.isEmpty()) return false;
  file = chosen.toStdString();
  return true;
}

bool TfmMain::AskPassword(const std::string& file_name, std::string& password) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, tr("Password"), tr("Password for %1:").arg(Q(file_name)),
                                             QLineEdit::Password, {}, &ok);
  if (ok) password = text.toStdString();
  return ok;
}

void TfmMain::SetCaption(const std::string& caption) {
  setWindowTitle(Q(caption));
}

void TfmMain::SetStatusPanels(const TStatusPanels& p) {
  panels_[0]->setText(Q(p.type_name));
  panels_[1]->setText(Q(p.ratio));
  gauge_->setValue(p.gauge);
  panels_[2]->setText(Q(p.count));
  panels_[3]->setText(Q(p.packed));
  panels_[4]->setText(Q(p.unpacked));
  statusBar()->clearMessage();
}

void TfmMain::SetStatusText(const std::string& text) {
  if (text.empty()) {
    statusBar()->clearMessage();
  } else {
    statusBar()->showMessage(Q(text));
  }
}

void TfmMain::SetLed(TLedColor color) {
  led_->setPixmap(LedPixmap(color));
}

void TfmMain::SetBusy(bool busy) {
  if (busy) {
    if (busy_depth_++ == 0) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      list_->setUpdatesEnabled(false);
    }
  } else if (busy_depth_ > 0 && --busy_depth_ == 0) {
    list_->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
  }
}

void TfmMain::ProcessMessages() {
  QApplication::processEvents();
}

void TfmMain::ShowProgress(bool show) {
  if (show) {
    progress_->Reset();
    setEnabled(false);
    progress_->setEnabled(true);
    progress_->show();
  } else {
    progress_->hide();
    setEnabled(true);
  }
}

void TfmMain::RowsChanged() {
  syncing_selection_ = true;
  model_->Reset();
  syncing_selection_ = false;
  SelectionChanged();
}

void TfmMain::TreeChanged() {
  filling_tree_ = true;
  tree_->clear();
  const auto& nodes = controller_->View().Tree().Nodes();
  std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TTreeNode& n = nodes[i];
    QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items[n.parent]);
    item->setText(0, Q(n.text));
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setIcon(0, QIcon::fromTheme(n.data.IsShowAll ? "view-list-details" : "folder"));
    items[i] = item;
  }
  tree_->expandAll();
  if (!items.empty()) {
    const int selected = controller_->SelectedTreeNode();
    items[selected >= 0 && selected < static_cast<int>(items.size()) ? selected : 0]->setSelected(true);
  }
  filling_tree_ = false;
}

void TfmMain::SelectionChanged() {
  // Mirror the view model's selection as row ranges: one range per run of selected rows.
  const TArchiveView& view = controller_->View();
  QItemSelection selection;
  const int rows = view.RowCount();
  const int last_column = std::max(0, model_->columnCount() - 1);
  for (int row = 0; row < rows;) {
    if (!view.Selected(row)) {
      ++row;
      continue;
    }
    int end = row;
    while (end + 1 < rows && view.Selected(end + 1)) ++end;
    selection.select(model_->index(row, 0), model_->index(end, last_column));
    row = end + 1;
  }
  syncing_selection_ = true;
  list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  syncing_selection_ = false;
}

void TfmMain::ShowRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  list_->scrollTo(index);
  syncing_selection_ = true;
  list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  syncing_selection_ = false;
  list_->setFocus();
}

void TfmMain::ActionsChanged(const TActionStates& states) {
  for (int i = 0; i < kActionCount; ++i) actions_[i]->setEnabled(states[i]);
  sort_menu_->setEnabled(states[acSort]);
}

void TfmMain::RecentFilesChanged() {
  recent_menu_->clear();
  int n = 0;
  for (const std::string& path : mru_.Items()) {
    QAction* a = recent_menu_->addAction(QString("&%1 %2").arg(++n).arg(Q(path)));
    connect(a, &QAction::triggered, this, [this, path] { controller_->OpenRecentFile(path); });
  }
  recent_menu_->setEnabled(n > 0);
}

}  // namespace orvix
