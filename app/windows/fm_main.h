// TfmMain: the archive manager's main window, a thin Qt layer over TMainController. It shows
// what the controller decides and hands every command and answer back to it.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <array>
#include <memory>
#include <vector>

#include "app/main_controller.h"
#include "app/main_ui.h"
#include "app/window_state.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTableView;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QComboBox;
class QItemSelection;

namespace orvix {

class TArchiveListModel;
class TfmProgress;
class TfmLastOutput;
class TfmPleaseWait;
class TListDelegate;

class TfmMain : public QMainWindow, public TMainUi {
  Q_OBJECT
 public:
  TfmMain(SettingsStore& store, MruList& mru, QWidget* parent = nullptr);
  ~TfmMain() override;

  TMainController& Controller() { return *controller_; }
  QTableView* List() const { return list_; }
  QTreeWidget* Tree() const { return tree_; }
  QAction* Action(TAction a) const { return actions_[a]; }
  QMenu* SortMenu() const { return sort_menu_; }
  QMenu* RecentMenu() const { return recent_menu_; }
  QComboBox* FilterCombo() const { return filter_combo_; }
  QLabel* StatusPanel(int i) const { return panels_[i]; }
  QProgressBar* Gauge() const { return gauge_; }
  TfmLastOutput* LastOutputWindow() const { return last_output_; }
  TfmProgress* ProgressWindow() const { return progress_; }
  TfmPleaseWait* PleaseWaitWindow() const { return please_wait_; }
  QToolBar* Toolbar() const { return toolbar_; }
  QMenu* ToolbarMenu() const { return toolbar_menu_; }
  QMenu* ColumnMenu() const { return column_menu_; }
  TListDelegate* ListDelegate() const { return delegate_; }
  // Where opened archives are announced to the desktop; "" announces nothing.
  void SetRecentDocumentsFile(const QString& file) { recent_documents_file_ = file; }
  // Stores the window placement and the column layout (done when the window closes).
  void SaveWindowState();

  // Builds the menus, toolbar and columns; runs the controller's start.
  void Initialize();

  // ---- TMessageUi ----
  TMsgAnswer ShowMessage(TMsgKind kind, TMsgButtons buttons, const std::string& text) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool AskPassword(const std::string& file_name, std::string& password) override;
  // ---- TOpenUi ----
  bool ChooseArchive(const std::string& start_folder, std::string& file) override;
  void ShowPleaseWait(bool show, const std::string& file) override;
  void AddRecentDocument(const std::string& file) override;
  // ---- TStatusUi ----
  void SetCaption(const std::string& caption) override;
  void SetStatusPanels(const TStatusPanels& panels) override;
  void SetStatusText(const std::string& text) override;
  void SetLed(TLedColor color) override;
  void SetBusy(bool busy) override;
  void ProcessMessages() override;
  void ShowProgress(bool show) override;
  // ---- TViewUi ----
  void RowsChanged() override;
  void TreeChanged() override;
  void SelectionChanged() override;
  void ShowRow(int row) override;
  void ActionsChanged(const TActionStates& states) override;
  void RecentFilesChanged() override;
  // ---- TFindUi ----
  bool AskFindCriteria(const std::vector<std::string>& history, TFindCriteria& criteria) override;
  // ---- TLookUi ----
  void ApplySettings(const TAppliedSettings& applied) override;
  // ---- TWindowUi ----
  void ToggleFilterBar() override;
  void ToggleExplorer() override;
  void ShowLastOutput(const std::string& text) override;
  void ShowAbout() override;
  void CloseMainWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void GenerateToolbar();
  void GenerateSortMenu();
  void BuildStatusBar();
  void BuildFilterBar(QWidget* host);
  void ListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void HeaderClicked(int section);
  void TreeSelectionChanged();
  void UpdateSortIndicator();
  void BuildToolbarMenu();
  void BuildColumnMenu();
  void RestorePlacement();
  void LayOutColumns();
  std::vector<TColumnPlace> CurrentColumnLayout() const;
  int DefaultColumnWidth(TColumnId id) const;
  void ToggleColumn(TColumnId id, bool on);

  MruList& mru_;
  std::unique_ptr<TMainController> controller_;
  std::array<QAction*, kActionCount> actions_{};
  TArchiveListModel* model_ = nullptr;
  QTableView* list_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QWidget* filter_bar_ = nullptr;
  QComboBox* filter_combo_ = nullptr;
  QMenu* sort_menu_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  std::array<QLabel*, 6> panels_{};
  QProgressBar* gauge_ = nullptr;
  QLabel* led_ = nullptr;
  TfmProgress* progress_ = nullptr;
  TfmLastOutput* last_output_ = nullptr;
  bool syncing_selection_ = false;
  bool filling_tree_ = false;
  int busy_depth_ = 0;
  TAppliedSettings applied_;
  QFont list_base_font_;
  TListDelegate* delegate_ = nullptr;
  QMenu* toolbar_menu_ = nullptr;
  QMenu* column_menu_ = nullptr;
  TfmPleaseWait* please_wait_ = nullptr;
  QString recent_documents_file_;
};

}  // namespace orvix
