// TfmMain: building the window's widgets, start and close.
#include "app/windows/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/windows/archive_list_model.h"
#include "app/windows/last_output_dialog.h"
#include "app/windows/list_look.h"
#include "app/windows/please_wait_dialog.h"
#include "app/windows/progress_dialog.h"
#include "app/windows/qt_text.h"
#include "app/windows/recent_documents.h"

namespace orvix::windows {

using app::kBaseCaption;
using app::MruList;
using app::SettingsStore;
using app::TMainController;
using enum app::TAction;

TfmMain::TfmMain(SettingsStore& store, MruList& mru, QWidget* parent)
    : QMainWindow(parent), mru_(mru), controller_(std::make_unique<TMainController>(*this, store, mru)) {
  setWindowTitle(Q(kBaseCaption));
  resize(900, 600);
  setAcceptDrops(true);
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
  list_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  list_base_font_ = list_->font();
  delegate_ = new TListDelegate(list_);
  list_->setItemDelegate(delegate_);
  right_layout->addWidget(list_);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({200, 700});
  setCentralWidget(splitter_);

  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfmMain::ListSelectionChanged);
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmMain::HeaderClicked);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &TfmMain::TreeSelectionChanged);
  // A row opens with a double click (or Enter), or with one click in single-click mode.
  connect(list_, &QAbstractItemView::activated, this, [this] { actions_[acViewSelected]->trigger(); });
  connect(list_, &QAbstractItemView::clicked, this, [this] {
    if (delegate_->Style().single_click) actions_[acViewSelected]->trigger();
  });

  progress_ = new TfmProgress(this);
  progress_->on_cancel = [this] { controller_->CancelRunningOperation(); };
  last_output_ = new TfmLastOutput(this);
  please_wait_ = new TfmPleaseWait(this);
  recent_documents_file_ = RecentDocumentsFile();

  BuildActions();
  BuildMenus();
  BuildStatusBar();
  BuildDragOut();
  BuildToolbarMenu();
  BuildColumnMenu();
}

TfmMain::~TfmMain() {
  controller_->FormDestroy();
  // The list and its model read the controller's view: they go before the controller does.
  delete splitter_;
  delete model_;
}

void TfmMain::Initialize() {
  controller_->FormCreate();  // applies the settings: list look, filter bar, toolbar
  GenerateToolbar();
  RestorePlacement();
  model_->Reset();
  LayOutColumns();
  GenerateSortMenu();
  UpdateSortIndicator();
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

void TfmMain::closeEvent(QCloseEvent* event) {
  if (controller_->CanClose()) {
    SaveWindowState();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace orvix::windows
