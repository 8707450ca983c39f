// TfmMain: the archive manager's main window, a thin Qt layer over TMainController. It shows
// what the controller decides and hands every command and answer back to it. Its members live
// in main_window_*.cpp by flow: menus and toolbar, columns and placement, and one file for each
// interface of TMainUi it implements.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <array>
#include <iosfwd>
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

namespace orvix::windows {

class TArchiveListModel;
class TfmProgress;
class TfmLastOutput;
class TfmPleaseWait;
class TListDelegate;

class TfmMain : public QMainWindow, public app::TMainUi {
  Q_OBJECT
 public:
  TfmMain(app::SettingsStore& store, app::MruList& mru, QWidget* parent = nullptr);
  ~TfmMain() override;

  app::TMainController& Controller() { return *controller_; }
  QTableView* List() const { return list_; }
  QTreeWidget* Tree() const { return tree_; }
  QAction* Action(app::TAction a) const { return actions_[a]; }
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
  // Stores the window placement and the column layout (done when the window closes;
  // main_window_layout.cpp).
  void SaveWindowState();

  // Builds the menus, toolbar and columns; runs the controller's start (main_window.cpp).
  void Initialize();
  // With a stream, no box waits for a person (a benchmark run): every question takes the answer a
  // closed box gives, input boxes and the password dialog are cancelled, and each message is
  // written to the stream instead; null shows boxes again (main_window_messages.cpp).
  void SetUnattended(std::ostream* messages) { unattended_messages_ = messages; }

  // ---- TMessageUi (main_window_messages.cpp) ----
  app::TMsgAnswer ShowMessage(app::TMsgKind kind, app::TMsgButtons buttons, const std::string& text) override;
  bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool AskPassword(const std::string& file_name, std::string& password) override;
  // ---- TOpenUi (main_window_open.cpp) ----
  bool ChooseArchive(const std::string& start_folder, std::string& file) override;
  void ShowPleaseWait(bool show, const std::string& file) override;
  void AddRecentDocument(const std::string& file) override;
  // ---- TStatusUi (main_window_status.cpp) ----
  void SetCaption(const std::string& caption) override;
  void SetStatusPanels(const app::TStatusPanels& panels) override;
  void SetStatusText(const std::string& text) override;
  void SetLed(app::TLedColor color) override;
  void SetBusy(bool busy) override;
  void ProcessMessages() override;
  void ShowProgress(bool show) override;
  void SetProgressBars(int current, int total, const std::string& name) override;
  // ---- TViewUi (main_window_view.cpp) ----
  void RowsChanged() override;
  void TreeChanged() override;
  void SelectionChanged() override;
  void ShowRow(int row) override;
  void ActionsChanged(const app::TActionStates& states) override;
  void RecentFilesChanged() override;
  // ---- TFindUi (main_window_find.cpp) ----
  bool AskFindCriteria(const std::vector<std::string>& history, app::TFindCriteria& criteria) override;
  // ---- TLookUi (main_window_look.cpp) ----
  void ApplySettings(const app::TAppliedSettings& applied) override;
  // ---- TWindowUi (main_window_parts.cpp) ----
  void ToggleFilterBar() override;
  void ToggleExplorer() override;
  void ShowLastOutput(const std::string& text) override;
  void ShowAbout() override;
  void CloseMainWindow() override;
  // ---- TConfigUi (main_window_config.cpp) ----
  bool EditConfiguration(const app::TConfigRequest& request, app::AppSettings& settings,
                         bool& associations_visited) override;
  void SettingsChanged() override;
  // ---- TExtractUi (main_window_extract.cpp) ----
  bool AskExtractOptions(const app::TExtractChoices& choices, app::TExtractOptions& options) override;
  app::TOverwriteAnswer AskOverwrite(const app::TFileFacts& existing, const app::TFileFacts& incoming) override;
  void OpenFolder(const std::string& folder) override;
  // ---- TAddUi (main_window_add.cpp) ----
  bool ChooseNewArchive(const std::string& start_folder, std::string& file) override;
  bool AskAddFiles(const app::TAddRequest& request, app::TAddChoice& choice) override;
  bool EditPassword(bool password_set, app::TPasswordChange& change, std::string& password) override;
  app::TReplaceAnswer AskReplace(const std::string& text) override;
  app::TDuplicateAnswer AskDuplicateName(const std::string& entry, std::string& name) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Activation: settings another program changed meanwhile are read again.
  void changeEvent(QEvent* event) override;
  // Files and folders dropped onto the window (main_window_add.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // main_window.cpp
  void BuildFilterBar(QWidget* host);
  // main_window_menus.cpp
  void BuildActions();
  void BuildMenus();
  void GenerateSortMenu();
  void BuildToolbarMenu();
  void GenerateToolbar();
  // main_window_layout.cpp
  void BuildColumnMenu();
  void ToggleColumn(app::TColumnId id, bool on);
  int DefaultColumnWidth(app::TColumnId id) const;
  std::vector<app::TColumnPlace> CurrentColumnLayout() const;
  void LayOutColumns();
  void RestorePlacement();
  // main_window_status.cpp
  void BuildStatusBar();
  // main_window_extract.cpp
  void BuildDragOut();
  // main_window_view.cpp
  void ListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void TreeSelectionChanged();
  void HeaderClicked(int section);
  void UpdateSortIndicator();

  app::MruList& mru_;
  std::unique_ptr<app::TMainController> controller_;
  std::array<QAction*, app::kActionCount> actions_{};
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
  app::TAppliedSettings applied_;
  QFont list_base_font_;
  TListDelegate* delegate_ = nullptr;
  QMenu* toolbar_menu_ = nullptr;
  QMenu* column_menu_ = nullptr;
  TfmPleaseWait* please_wait_ = nullptr;
  QString recent_documents_file_;
  std::ostream* unattended_messages_ = nullptr;
};

}  // namespace orvix::windows
