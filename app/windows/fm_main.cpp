/*
 * The main window of a desktop archive manager, built with Qt: a splitter holds a folder tree on
 * the left and, on the right, a table of archive entries under an optional filter bar, with menus,
 * a toolbar and a status bar around them. The window keeps no archive state of its own. A
 * TMainController receives every command through Execute and calls back through the TMainUi
 * methods, and the table reads the controller's TArchiveView through TArchiveListModel. Selection
 * is mirrored both ways, and the flags syncing_selection_ and filling_tree_ keep updates made in
 * code from echoing back. The constructor builds widgets and leaves every action disabled;
 * Initialize must run next to apply settings, build the toolbar, restore placement and lay out
 * columns.
 */
#include "app/windows/fm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/windows/archive_list_model.h"
#include "app/windows/list_look.h"
#include "app/windows/main_dialogs.h"
#include "app/windows/recent_documents.h"

namespace orvix {

namespace {

// Passes the byte count explicitly, so the text is decoded from UTF-8 up to its size and not up to
// a terminating null.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// Same conversion for string views, which need not be null-terminated.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Message texts carry "\r" and "\n" as the program has them; a box shows line breaks.
QString BoxText(const std::string& text) {
  QString s = Q(text);
  // Pairs are replaced before lone carriage returns: "a\r\nb" becomes "a\nb", while doing the lone
  // '\r' first would turn it into "a\n\nb", an empty line.
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

// A 14x14 transparent pixmap with an antialiased disc; lcRed gives red and every other colour
// gives green.
QPixmap LedPixmap(TLedColor color) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(color == TLedColor::lcRed ? QColor(Qt::red) : QColor(0, 255, 0));
  p.setPen(Qt::darkGray);
  // The 12-pixel circle drawn at (1,1) leaves a one-pixel margin, so the antialiased edge and the
  // pen are not clipped.
  p.drawEllipse(1, 1, 12, 12);
  return pm;
}

// The toolbar's buttons in their fixed order, each with its setting.
struct TToolButton {
  std::string_view caption;
  TAction action;
  // A pointer to a bool member of AppSettings; GenerateToolbar reads it as s.*setting and shows
  // the button only when it is true.
  bool AppSettings::*setting;
};
// The array order is the order buttons appear on the toolbar; the caption replaces the action's
// menu text on the button.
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

// The controller is made in the initializer list, so its View exists before the model below is
// built on it; it gets the window as its TMainUi.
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
  // Row height is the font height plus 6 pixels; ApplySettings recomputes it whenever the list's
  // font changes.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->horizontalHeader()->setSectionsClickable(true);
  list_->horizontalHeader()->setSortIndicatorShown(true);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list's starting font is kept so ApplySettings can return to it when the settings give no
  // font.
  list_base_font_ = list_->font();
  delegate_ = new TListDelegate(list_);
  list_->setItemDelegate(delegate_);
  right_layout->addWidget(list_);
  // Only the right pane stretches, so resizing the window widens the list while the tree keeps its
  // width.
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

  // The progress, last-output and please-wait windows are made once here and reused by the TMainUi
  // methods.
  progress_ = new TfmProgress(this);
  // Cancelling in the progress window is routed to the controller, which owns the running
  // operation.
  progress_->on_cancel = [this] { controller_->CancelRunningOperation(); };
  last_output_ = new TfmLastOutput(this);
  please_wait_ = new TfmPleaseWait(this);
  // An empty path here makes AddRecentDocument do nothing.
  recent_documents_file_ = RecentDocumentsFile();

  // Actions come first because the menus, toolbar and status code all index actions_; the column
  // menu needs the list's header built above.
  BuildActions();
  BuildMenus();
  BuildStatusBar();
  BuildToolbarMenu();
  BuildColumnMenu();
}

TfmMain::~TfmMain() {
  // The controller is told first, while the window and all its widgets still exist.
  controller_->FormDestroy();
  // The list and its model read the controller's view: they go before the controller does.
  delete splitter_;
  // The model is parented to the window and would otherwise be destroyed after the controller; it
  // is deleted here for the same reason as the list.
  delete model_;
}

void TfmMain::Initialize() {
  // FormCreate calls ApplySettings while toolbar_ is still null, so ApplySettings skips the
  // toolbar and it is built once on the next line.
  controller_->FormCreate();  // applies the settings: list look, filter bar, toolbar
  GenerateToolbar();
  RestorePlacement();
  // Columns are laid out only after the reset, so columnCount and ColumnAt reflect the columns the
  // controller generated; the sort menu and indicator depend on those columns.
  model_->Reset();
  LayOutColumns();
  GenerateSortMenu();
  UpdateSortIndicator();
}

// ---- Settings ----

void TfmMain::ApplySettings(const TAppliedSettings& applied) {
  // Kept because the toolbar options menu and GenerateToolbar read the toolbar look from it later.
  applied_ = applied;
  // Repainting is off while style, grid, font and palette change, so the list repaints once at the
  // end instead of per change.
  list_->setUpdatesEnabled(false);
  const TListStyle& style = applied.list;
  delegate_->SetStyle(style);
  list_->setShowGrid(style.grid_lines);
  list_->horizontalHeader()->setSectionsMovable(style.column_drag);
  if (applied.font_given) {
    list_->setFont(FontFromDescription(applied.font, list_base_font_));
    QPalette palette = list_->palette();
    // The stored font colour is converted with ColorFromBgr, so it is kept in blue-green-red
    // order.
    palette.setColor(QPalette::Text, ColorFromBgr(applied.font.color));
    list_->setPalette(palette);
  } else {
    list_->setFont(list_base_font_);
    // A default QPalette drops the custom text colour set when a font was given.
    list_->setPalette(QPalette());
  }
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->setUpdatesEnabled(true);

  filter_bar_->setVisible(applied.show_filter);
  actions_[acShowFilter]->setChecked(applied.show_filter);
  actions_[acShowFilter]->setText(applied.show_filter ? tr("Hide &Filter") : tr("Show &Filter"));
  // Rebuilt only once the toolbar exists; the first build happens in Initialize.
  if (toolbar_) GenerateToolbar();

  const bool on_top = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // Flags change only when they differ, because changing them hides a shown window and forces it
  // to be shown again.
  if (on_top != applied.stay_on_top) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, applied.stay_on_top);
    if (visible) show();  // changing the flags hides a shown window
  }
}

void TfmMain::BuildToolbarMenu() {
  toolbar_menu_ = new QMenu(this);
  using Option = TMainController::TToolbarOption;
  // Each option is checkable and carries its TToolbarOption; GenerateToolbar sets the checks by
  // position, so the three entries must stay in the order captions, tool tips, flat.
  auto add = [this](const QString& caption, Option option) {
    QAction* a = toolbar_menu_->addAction(caption);
    a->setCheckable(true);
    a->setData(static_cast<int>(option));
    // toggled also fires on setChecked from code, which is why GenerateToolbar blocks signals
    // while it updates the checks.
    connect(a, &QAction::toggled, this, [this, option](bool on) {
      controller_->SetToolbarOption(option, on);
      // The controller stores the option first; the look is then read back from the settings so
      // applied_ matches what was saved.
      applied_.toolbar = ToolbarLookFor(controller_->Settings());
      GenerateToolbar();
    });
  };
  add(tr("Show Text"), Option::kButtonText);
  add(tr("Show Tool Tips"), Option::kToolTips);
  add(tr("Use Flat Buttons"), Option::kFlatButtons);
  toolbar_menu_->addSeparator();
  // The configuration dialog is not built yet: shown, and disabled with its command.
  QAction* configure = toolbar_menu_->addAction(tr("Configure Toolbar"));
  configure->setEnabled(false);
}

// One checkable entry per optional column, carrying its TColumnId, so the menu stays correct when
// columns are reordered.
void TfmMain::BuildColumnMenu() {
  column_menu_ = new QMenu(this);
  for (const TColumnInfo& info : kColumns) {
    if (!info.setting) continue;  // the file name is always shown
    QAction* a = column_menu_->addAction(Q(info.sort_caption));
    a->setCheckable(true);
    a->setData(static_cast<int>(info.id));
    // Connected to triggered, not toggled: LayOutColumns sets the checks with setChecked, which
    // does not emit triggered, so that cannot call ToggleColumn.
    connect(a, &QAction::triggered, this, [this, id = info.id](bool on) { ToggleColumn(id, on); });
  }
  connect(list_->horizontalHeader(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { column_menu_->popup(list_->horizontalHeader()->mapToGlobal(pos)); });
}

// A column switched on or off from the header's menu: the same setting the configuration
// dialog's "Columns to Show" edits, stored at once; the other columns keep their places.
void TfmMain::ToggleColumn(TColumnId id, bool on) {
  const TColumnInfo& info = ColumnInfo(id);
  if (!info.setting) return;
  // The current widths and order are saved before the model resets, so LayOutColumns can put the
  // remaining columns back where they were.
  SaveColumnLayout(controller_->Store().Registry(), CurrentColumnLayout());
  AppSettings& s = controller_->Settings();
  // Writes through the member pointer into the same bool the configuration dialog edits.
  s.*info.setting = on;
  controller_->Store().SaveSettings(s);
  // The view regenerates its column list from the settings, then the model, header layout and sort
  // indicator follow in that order, since each depends on the one before.
  controller_->View().GenerateColumns(s);
  model_->Reset();
  LayOutColumns();
  UpdateSortIndicator();
}

// ---- Placement and columns ----

int TfmMain::DefaultColumnWidth(TColumnId id) const {
  // Starts from the column table's width; only the date column is widened to fit its text.
  const QFontMetrics metrics = list_->fontMetrics();
  const int padding = 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 16;
  int width = ColumnInfo(id).width;
  // The date column holds "yyyy-MM-dd HH:mm" in every font the list may be given.
  if (id == TColumnId::Date) width = std::max(width, metrics.horizontalAdvance("0000-00-00 00:00") + padding);
  return width;
}

// One entry per logical column: its id, where the header currently shows it, and its width, so the
// layout survives columns being dragged.
std::vector<TColumnPlace> TfmMain::CurrentColumnLayout() const {
  std::vector<TColumnPlace> layout;
  const QHeaderView* header = list_->horizontalHeader();
  for (int i = 0; i < model_->columnCount(); ++i)
    layout.push_back({model_->ColumnAt(i), header->visualIndex(i), header->sectionSize(i)});
  return layout;
}

void TfmMain::LayOutColumns() {
  platform::Registry& registry = controller_->Store().Registry();
  const std::vector<TColumnPlace> saved =
      ColumnLayoutExists(registry) ? LoadColumnLayout(registry) : std::vector<TColumnPlace>{};
  QHeaderView* header = list_->horizontalHeader();
  const std::vector<TColumnId>& shown = controller_->View().Columns();
  for (int i = 0; i < model_->columnCount(); ++i) {
    const TColumnId id = model_->ColumnAt(i);
    // Saved places are matched by column id, so a saved column that is no longer shown is ignored
    // and a newly shown one gets its default width.
    auto it = std::find_if(saved.begin(), saved.end(), [id](const TColumnPlace& c) { return c.id == id; });
    list_->setColumnWidth(i, it != saved.end() ? it->width : DefaultColumnWidth(id));
  }
  const std::vector<TColumnId> order = OrderColumns(shown, saved);
  // Each step moves the column for order[v] to visual position v, leaving earlier positions fixed:
  // with order Name, Size, Date and the header showing Date, Name, Size, Name moves to 0, then
  // Size moves to 1.
  for (int v = 0; v < static_cast<int>(order.size()); ++v) {
    const int logical = model_->SectionOf(order[v]);
    // A negative section means the ordered column is not in the model, and it is skipped.
    if (logical >= 0) header->moveSection(header->visualIndex(logical), v);
  }
  // Every entry in this menu was made for a column that has a setting, so info.setting is never
  // null here.
  for (QAction* a : column_menu_->actions()) {
    const TColumnInfo& info = ColumnInfo(static_cast<TColumnId>(a->data().toInt()));
    a->setChecked(controller_->Settings().*info.setting);
  }
}

void TfmMain::RestorePlacement() {
  // Without saved placement or a primary screen, the window keeps the size set in the constructor.
  const std::optional<TWindowPlacement> placement = LoadWindowPlacement(controller_->Store().Registry());
  if (!placement) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const TRect fitted = FitToScreen(*placement, {area.x(), area.y(), area.width(), area.height()});
  // Two fits: one of the placement as saved, used when maximized, and one of the saved bounds
  // alone, used as the normal geometry.
  const TRect normal =
      FitToScreen({placement->bounds, false, true, 0}, {area.x(), area.y(), area.width(), area.height()});
  // The normal geometry is set first, so a maximized window that is restored returns to the fitted
  // normal size.
  setGeometry(normal.left, normal.top, normal.width, normal.height);
  if (placement->maximized) {
    setGeometry(fitted.left, fitted.top, fitted.width, fitted.height);
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  tree_->setVisible(placement->explorer_shown);
  actions_[acShowExplorer]->setChecked(placement->explorer_shown);
  actions_[acShowExplorer]->setText(placement->explorer_shown ? tr("Hide E&xplorer") : tr("Show E&xplorer"));
  // The splitter may not be laid out yet, so the larger of its width and the window width is used;
  // the list keeps at least 100 pixels, e.g. 900 with an explorer of 200 gives {200, 700}, and an
  // explorer of 850 gives {850, 100}.
  const int total = std::max(splitter_->width(), normal.width);
  splitter_->setSizes({placement->explorer_width, std::max(total - placement->explorer_width, 100)});
}

void TfmMain::SaveWindowState() {
  platform::Registry& registry = controller_->Store().Registry();
  TWindowPlacement p;
  // normalGeometry is saved when maximized or full screen, so the next start knows the size to
  // restore to.
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  p.bounds = {normal.x(), normal.y(), normal.width(), normal.height()};
  p.maximized = isMaximized();
  // isHidden reflects only an explicit hide, so the answer stays right when the window itself is
  // already closing and no longer visible.
  p.explorer_shown = !tree_->isHidden();
  const QList<int> sizes = splitter_->sizes();
  // The width is stored only for a shown explorer with a positive size; otherwise it keeps the
  // value TWindowPlacement starts with.
  if (p.explorer_shown && !sizes.isEmpty() && sizes.front() > 0) p.explorer_width = sizes.front();
  SaveWindowPlacement(registry, p);
  SaveColumnLayout(registry, CurrentColumnLayout());
}

// ---- Building ----

void TfmMain::BuildActions() {
  // Actions are indexed in actions_ by their TAction id and all start disabled until the
  // controller's first ActionsChanged.
  for (const TActionInfo& info : kActions) {
    auto* a = new QAction(Q(info.caption), this);
    a->setObjectName(Q(info.name));
    a->setEnabled(false);
    actions_[info.id] = a;
  }
  // Standard key sequences map to each platform's own keys for these commands.
  actions_[acOpenArchive]->setShortcut(QKeySequence::Open);
  actions_[acRefresh]->setShortcut(QKeySequence::Refresh);
  actions_[acSelectAll]->setShortcut(QKeySequence::SelectAll);
  actions_[acFind]->setShortcut(QKeySequence::Find);
  actions_[acFindNext]->setShortcut(QKeySequence::FindNext);
  actions_[acExit]->setShortcut(QKeySequence::Quit);
  actions_[acShowFilter]->setCheckable(true);
  actions_[acShowExplorer]->setCheckable(true);
  // Checked at start because the tree starts shown.
  actions_[acShowExplorer]->setChecked(true);

  // Every command goes to the controller, which finds its handler in the command table.
  for (const TActionInfo& info : kActions) {
    // The id is captured by value, so each action sends its own command.
    connect(actions_[info.id], &QAction::triggered, this, [this, id = info.id] { controller_->Execute(id); });
  }
}

// Menus and toolbar buttons share the same QAction objects, so enabling or checking an action once
// updates every place it appears.
void TfmMain::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(actions_[acNewArchive]);
  file->addAction(actions_[acOpenArchive]);
  // Filled by RecentFilesChanged and also attached as the drop-down of the toolbar's Open button.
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
  // Filled by GenerateSortMenu and enabled with the acSort state in ActionsChanged.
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
    // The blocker keeps toggled from firing, so the controller does not store the option it has
    // just reported.
    const QSignalBlocker quiet(options[i]);
    options[i]->setChecked(checks[i]);
  }
  // Every call rebuilds the buttons from scratch, so a changed setting or look is shown in full.
  toolbar_->clear();
  int count = 0;
  for (const TToolButton& b : kToolButtons) {
    // A button whose setting is false is left out.
    if (!(s.*b.setting)) continue;
    QAction* a = actions_[b.action];
    auto* button = new QToolButton(toolbar_);
    button->setDefaultAction(a);
    // setDefaultAction copies the action's text and tool tip; the short caption and the look's
    // tool tip are set afterwards to replace them.
    button->setText(Q(b.caption));
    // An empty tool tip turns tool tips off for the button.
    button->setToolTip(look.tool_tips ? Q(b.caption) : QString());
    button->setToolButtonStyle(look.captions ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    if (look.captions) {
      // With captions the button may grow to fit its text; icon-only buttons keep an exact size.
      button->setMinimumSize(look.button_width, look.button_height);
    } else {
      button->setFixedSize(look.button_width, look.button_height);
    }
    // The Open button gets the recent-files menu as a drop-down beside its main click.
    if (b.action == acOpenArchive) {
      button->setMenu(recent_menu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolbar_->addWidget(button);
    button->setAutoRaise(look.flat);  // after adding: a toolbar makes its buttons flat
    ++count;
  }
  // The toolbar is hidden when every button setting is off.
  toolbar_->setVisible(count > 0);
}

// Rebuilt from the view's list of caption and column id pairs, since the shown columns can change.
void TfmMain::GenerateSortMenu() {
  sort_menu_->clear();
  for (const auto& [caption, id] : controller_->View().GenerateSortMenu()) {
    QAction* a = sort_menu_->addAction(Q(caption));
    a->setData(static_cast<int>(id));  // the column's identity, not its position
    connect(a, &QAction::triggered, this, [this, id = id] {
      // The controller sorts first, then the header indicator is moved to match.
      controller_->SortByMenu(id);
      UpdateSortIndicator();
    });
  }
}

// Status layout: the LED, the type name, the ratio text beside a 0 to 100 gauge, then four more
// panels, the last one stretched to take the remaining width.
void TfmMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  led_ = new QLabel(bar);
  led_->setPixmap(LedPixmap(TLedColor::lcLime));
  bar->addWidget(led_);
  for (int i = 0; i < 6; ++i) {
    panels_[i] = new QLabel(bar);
    panels_[i]->setObjectName(QString("panel%1").arg(i));
  }
  // The type panel is at least 65 pixels wide and centred.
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
  // The bar is added to the right pane above the list, since the list is added after this call.
  filter_bar_ = new QWidget(host);
  auto* layout = new QHBoxLayout(filter_bar_);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(new QLabel(tr("Filter"), filter_bar_));
  filter_combo_ = new QComboBox(filter_bar_);
  filter_combo_->setEditable(true);
  filter_combo_->setMinimumWidth(200);
  // NoInsert keeps Enter from adding entries itself; the list is refilled from the controller's
  // history instead.
  filter_combo_->setInsertPolicy(QComboBox::NoInsert);
  layout->addWidget(filter_combo_);
  auto* apply = new QPushButton(tr("Apply Filter"), filter_bar_);
  auto* remove = new QPushButton(tr("Remove Filter"), filter_bar_);
  layout->addWidget(apply);
  layout->addWidget(remove);
  layout->addStretch();
  host->layout()->addWidget(filter_bar_);
  // The controller applies the text, then the drop-down is refilled from its history and shows its
  // filter text, which can differ from what was typed; remember decides whether the text enters
  // that history.
  auto apply_text = [this](bool remember) {
    controller_->ApplyFilter(filter_combo_->currentText().toStdString(), remember);
    if (filter_combo_->currentText().isEmpty()) filter_combo_->setEditText("*.*");
    filter_combo_->clear();
    for (const std::string& h : controller_->FilterHistory()) filter_combo_->addItem(Q(h));
    filter_combo_->setEditText(Q(controller_->FilterText()));
    filter_combo_->setFocus();
  };
  // Only Enter passes true; the Apply button and picking a history entry apply without adding to
  // the history.
  connect(apply, &QPushButton::clicked, this, [apply_text] { apply_text(false); });
  connect(filter_combo_->lineEdit(), &QLineEdit::returnPressed, this, [apply_text] { apply_text(true); });
  connect(filter_combo_, &QComboBox::activated, this, [apply_text](int) { apply_text(false); });
  // Removing the filter is applying an empty text.
  connect(remove, &QPushButton::clicked, this, [this, apply_text] {
    filter_combo_->setEditText("");
    apply_text(false);
  });
}

// ---- Commands ----

void TfmMain::HeaderClicked(int section) {
  // Clicks outside the model's columns are ignored; the column is passed by id, not by position.
  if (section < 0 || section >= model_->columnCount()) return;
  controller_->SortByHeader(model_->ColumnAt(section));
  UpdateSortIndicator();
}

void TfmMain::UpdateSortIndicator() {
  const TSortState& s = controller_->View().Sort();
  // When the sort column is not shown the section is negative, and the header then shows no
  // indicator.
  list_->horizontalHeader()->setSortIndicator(model_->SectionOf(s.column),
                                              s.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Copies Qt's selection changes into the view's per-row flags; deselected rows are cleared before
// selected ones are set, so a row in both ends up selected.
void TfmMain::ListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  // The flag is set while the window pushes the view's selection into the list itself, so those
  // changes are not written back.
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

// Tree items carry their node index in UserRole; only the first selected item is sent.
void TfmMain::TreeSelectionChanged() {
  // Set while TreeChanged refills the tree, so clearing and reselecting items sends nothing to the
  // controller.
  if (filling_tree_) return;
  const QList<QTreeWidgetItem*> items = tree_->selectedItems();
  if (items.isEmpty()) return;
  controller_->SelectTreeNode(items.front()->data(0, Qt::UserRole).toInt());
}

void TfmMain::closeEvent(QCloseEvent* event) {
  // The window state and column layout are saved only when the controller lets the window close.
  if (controller_->CanClose()) {
    SaveWindowState();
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
  // Starts as Cancel and is set per button set; it is the button used when the box is closed
  // without a choice.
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
  // exec returns the StandardButton that was pressed.
  const int r = box.exec();
  switch (r) {
    case QMessageBox::Ok:
      return TMsgAnswer::maOK;
    case QMessageBox::Yes:
      return TMsgAnswer::maYes;
    case QMessageBox::No:
      return TMsgAnswer::maNo;
    default:
      // Any other result, such as Cancel, maps to Cancel, except in a Yes/No box, where it means
      // No: closing that box returns its escape button No.
      return buttons == TMsgButtons::mbYesNo ? TMsgAnswer::maNo : TMsgAnswer::maCancel;
  }
}

// value is both the starting text and the result; it is left unchanged when the dialog is
// cancelled.
bool TfmMain::InputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

bool TfmMain::ChooseArchive(const std::string& start_folder, std::string& file) {
  // Three filters separated by ";;": archives only, archives plus .exe files, and all files.
  const QString filter =
      tr("All Archive Files (*.ace *.arc *.arj *.bh *.cab *.gz *.jar *.lha *.lzh *.rar *.tar *.tgz *.uu "
         "*.uue *.xxe *.z "
         "*.zip *.zoo);;Archive Files and EXE (*.ace *.arc *.arj *.bh *.cab *.gz *.jar *.lha *.lzh *.rar "
         "*.tar *.tgz "
         "*.uu *.uue *.xxe *.z *.zip *.zoo *.exe);;All Files (*)");
  const QString chosen = QFileDialog::getOpenFileName(this, tr("Open Archive ..."), Q(start_folder), filter);
  // An empty name means the dialog was cancelled, and file is left unchanged.
  if (chosen.isEmpty()) return false;
  file = chosen.toStdString();
  return true;
}

bool TfmMain::AskPassword(const std::string& file_name, std::string& password) {
  bool ok = false;
  // The text is hidden while typed and starts empty; password changes only when the dialog is
  // accepted.
  const QString text = QInputDialog::getText(this, tr("Password"), tr("Password for %1:").arg(Q(file_name)),
                                             QLineEdit::Password, {}, &ok);
  if (ok) password = text.toStdString();
  return ok;
}

bool TfmMain::AskFindCriteria(const std::vector<std::string>& history, TFindCriteria& criteria) {
  // The history fills the name drop-down, newest first; criteria is left unchanged when the dialog
  // is cancelled.
  TfmFind dialog(this);
  dialog.SetHistory(history);
  if (dialog.exec() != QDialog::Accepted) return false;
  criteria = dialog.Criteria();
  return true;
}

void TfmMain::ShowLastOutput(const std::string& text) {
  // The window is reused and only brought to the front, without being modal.
  last_output_->SetText(Q(text));
  last_output_->show();
  last_output_->raise();
}

void TfmMain::ShowAbout() {
  QMessageBox::about(this, tr("About Orvix"), tr("Orvix 2.8\nA desktop archive manager."));
}

void TfmMain::CloseMainWindow() {
  // Going through close() sends a closeEvent, so the controller's CanClose check and the saving of
  // state apply here too.
  close();
}

void TfmMain::ToggleFilterBar() {
  // Visibility is read each time, so the menu text and check always follow the bar's actual state.
  const bool show = !filter_bar_->isVisible();
  filter_bar_->setVisible(show);
  actions_[acShowFilter]->setChecked(show);
  actions_[acShowFilter]->setText(show ? tr("Hide &Filter") : tr("Show &Filter"));
}

void TfmMain::ToggleExplorer() {
  // Same toggle for the tree; the menu text changes between Show and Hide.
  const bool show = !tree_->isVisible();
  tree_->setVisible(show);
  actions_[acShowExplorer]->setChecked(show);
  actions_[acShowExplorer]->setText(show ? tr("Hide E&xplorer") : tr("Show E&xplorer"));
}

void TfmMain::SetCaption(const std::string& caption) {
  setWindowTitle(Q(caption));
}

void TfmMain::SetStatusPanels(const TStatusPanels& p) {
  panels_[0]->setText(Q(p.type_name));
  panels_[1]->setText(Q(p.ratio));
  // QProgressBar ignores values outside the 0 to 100 range set for the gauge.
  gauge_->setValue(p.gauge);
  panels_[2]->setText(Q(p.count));
  panels_[3]->setText(Q(p.packed));
  panels_[4]->setText(Q(p.unpacked));
  // A temporary status message covers the panels, so it is cleared to show the new values.
  statusBar()->clearMessage();
}

void TfmMain::SetStatusText(const std::string& text) {
  // An empty text clears the message, showing the panels again.
  if (text.empty()) {
    statusBar()->clearMessage();
  } else {
    statusBar()->showMessage(Q(text));
  }
}

void TfmMain::SetLed(TLedColor color) {
  led_->setPixmap(LedPixmap(color));
}

// Nested calls are counted, so only the outermost pair changes the cursor and repainting: true,
// true, false leaves the window busy until the second false; an extra false at depth 0 is ignored.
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
  // Lets pending events, user input included, run during long work on the main thread.
  QApplication::processEvents();
}

void TfmMain::ShowProgress(bool show) {
  if (show) {
    // Disabling the window also disables its children, so the progress window is enabled again
    // explicitly after it, keeping Cancel usable.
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
  // A model reset clears Qt's selection, and the flag keeps that from clearing the view's selected
  // flags; SelectionChanged then copies them back.
  syncing_selection_ = true;
  model_->Reset();
  syncing_selection_ = false;
  SelectionChanged();
}

void TfmMain::TreeChanged() {
  filling_tree_ = true;
  // Nodes come as a flat list in which each parent comes before its children, since an item's
  // parent must already be in items.
  tree_->clear();
  const auto& nodes = controller_->View().Tree().Nodes();
  std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TTreeNode& n = nodes[i];
    QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items[n.parent]);
    item->setText(0, Q(n.text));
    // The node index goes in UserRole so TreeSelectionChanged can send it back to the controller.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    // The show-all node gets a list icon and every other node a folder icon, both taken from the
    // desktop theme.
    item->setIcon(0, QIcon::fromTheme(n.data.IsShowAll ? "view-list-details" : "folder"));
    items[i] = item;
  }
  tree_->expandAll();
  if (!items.empty()) {
    const int selected = controller_->SelectedTreeNode();
    // A selected node index outside the list falls back to the first node.
    items[selected >= 0 && selected < static_cast<int>(items.size()) ? selected : 0]->setSelected(true);
  }
  filling_tree_ = false;
}

void TfmMain::SelectionChanged() {
  // Mirror the view model's selection as row ranges: one range per run of selected rows.
  const TArchiveView& view = controller_->View();
  // For example, selected rows 1, 2, 3 and 6 give two ranges, 1 to 3 and 6 to 6, each spanning
  // every column.
  QItemSelection selection;
  const int rows = view.RowCount();
  // With no columns the last column is 0, so the index range is never negative.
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
  // ClearAndSelect replaces Qt's whole selection; the flag keeps ListSelectionChanged from writing
  // it back into the view.
  list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  syncing_selection_ = false;
}

void TfmMain::ShowRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  list_->scrollTo(index);
  syncing_selection_ = true;
  // NoUpdate moves only the current row, leaving the selection as it is.
  list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  syncing_selection_ = false;
  list_->setFocus();
}

void TfmMain::ActionsChanged(const TActionStates& states) {
  // states is indexed by TAction id and holds kActionCount entries, one per action built in
  // BuildActions.
  for (int i = 0; i < kActionCount; ++i) actions_[i]->setEnabled(states[i]);
  // The sort submenu has no action of its own, so it follows the acSort state.
  sort_menu_->setEnabled(states[acSort]);
}

void TfmMain::ShowPleaseWait(bool show, const std::string& file) {
  if (show) {
    please_wait_->SetFile(Q(file));
    please_wait_->show();
    please_wait_->raise();
    // User input is excluded, so no new command can start while the note is being painted.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // painted before the wait
  } else {
    please_wait_->hide();
  }
}

void TfmMain::AddRecentDocument(const std::string& file) {
  if (recent_documents_file_.isEmpty()) return;
  TRecentDocument doc;
  doc.file = Q(file);
  // The type is found from the file extension alone, without reading the file.
  doc.mime_type = QMimeDatabase().mimeTypeForFile(doc.file, QMimeDatabase::MatchExtension).name();
  doc.app_name = "Orvix";
  doc.app_exec = "'orvix %u'";
  doc.when = QDateTime::currentDateTimeUtc();
  // The desktop's list is a convenience: failing to update it is not worth a message.
  orvix::AddRecentDocument(recent_documents_file_, doc);
}

void TfmMain::RecentFilesChanged() {
  recent_menu_->clear();
  int n = 0;
  for (const std::string& path : mru_.Items()) {
    // Entries are numbered from 1 with an ampersand, so "&1 " followed by the path makes 1 the
    // first entry's keyboard accelerator.
    QAction* a = recent_menu_->addAction(QString("&%1 %2").arg(++n).arg(Q(path)));
    // The path is captured by value, so each entry opens its own file even after the MRU list
    // changes.
    connect(a, &QAction::triggered, this, [this, path] { controller_->OpenRecentFile(path); });
  }
  // An empty list leaves the Reopen menu, and the Open button's drop-down, disabled.
  recent_menu_->setEnabled(n > 0);
}

}  // namespace orvix
