// The main window's logic without a window: the state of the open archive and every command's
// handler. The class owns the state; its member functions live in one file per flow (named in
// the section comments below), and main_commands.cpp maps each command to its handler.
// Everything a person sees or answers goes through TMainUi.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/add_ui.h"
#include "app/app_settings.h"
#include "app/archive_view.h"
#include "app/command_line.h"
#include "app/desktop_integration.h"
#include "app/main_actions.h"
#include "app/main_ui.h"
#include "app/mru_list.h"
#include "app/new_archive_writer.h"
#include "app/window_state.h"
#include "engine/core/directory_reader.h"
#include "engine/formats/format_list.h"

namespace orvix {
class TCompBase;
}

namespace orvix::app {

inline constexpr std::string_view kBaseCaption = "Orvix";
inline constexpr std::string_view kDefaultFilter = "*.*";
inline constexpr std::string_view kFiltersSection = "Filters";
inline constexpr int kFilterHistorySize = 10;

class TMainController {
 public:
  TMainController(TMainUi& ui, SettingsStore& store, MruList& mru, bool interactive = true);
  ~TMainController();
  TMainController(const TMainController&) = delete;
  TMainController& operator=(const TMainController&) = delete;

  // ---- Commands (main_commands.cpp) ----
  // Runs the command's handler; a command without a flow yet does nothing.
  void Execute(TAction a);

  // ---- Program start and end (program_flow.cpp) ----
  // Reads the settings (writing the defaults on a first start), builds the columns, sets the
  // caption and the LED, drops missing recent files when asked to, removes stale temporary
  // folders of crashed runs.
  void FormCreate();
  // The first show: with exactly one parameter naming an existing file, that archive opens;
  // a missing one leaves the window empty without a word.
  void FormShow(const TStartRequest& request);
  // Ending: false when the user keeps the window open.
  bool CanClose();
  // Removes every remembered temporary folder.
  void FormDestroy();
  void acExitExecute();
  void acAboutExecute();

  // ---- Settings (settings_flow.cpp) ----
  // Puts AppSettings into effect: the window's look, the writers' working folder, the recent
  // list's size. Run at start and after the settings change.
  void ApplyRegSettings();
  // The folder the writers keep their temporary files in; chosen by ApplyRegSettings.
  const std::string& WriterTempFolder() const { return writer_temp_folder_; }
  // The toolbar menu's three switches, each stored at once; the window rebuilds the toolbar.
  enum class TToolbarOption : uint8_t { kButtonText, kToolTips, kFlatButtons };
  bool SetToolbarOption(TToolbarOption option, bool on);
  // Where the shortcuts and the tray's autostart entry go; until set, none are written.
  void SetDesktopPlaces(TDesktopPlaces places) { places_ = std::move(places); }
  const TDesktopPlaces& DesktopPlaces() const { return places_; }
  // The window became active: when another program changed the settings since they were last
  // read, they are read again and put into effect.
  void WindowActivated();

  // ---- The configuration dialog (config_flow.cpp) ----
  // Opens the dialog on page index (0 to 7, anything else the first page). After OK only the
  // values changed in the dialog are stored; then the settings are read back and applied.
  void CmdConfigure(int index);
  void acConfigureExecute();
  static constexpr std::string_view kSaveFailedText = "The settings could not be saved.";

  // ---- The window's placement and columns (window_layout_flow.cpp) ----
  // What the last run stored; nothing (or no columns) when it stored none.
  std::optional<TWindowPlacement> SavedWindowPlacement();
  std::vector<TColumnPlace> SavedColumnLayout();
  // The window closes: its placement and the list's columns as they are now.
  bool SaveWindowLayout(const TWindowPlacement& placement, const std::vector<TColumnPlace>& columns);
  // A column switched on or off from the header's menu: the same setting the configuration
  // dialog's "Columns to Show" edits, stored at once with the columns as they are now (so the
  // others keep their places); the view's columns follow.
  bool SetColumnShown(TColumnId id, bool on, const std::vector<TColumnPlace>& columns);

  // ---- Temporary folders (temp_folders_flow.cpp) ----
  const std::vector<std::string>& TempFolders() const { return temp_folders_; }
  // A fresh private folder (mode 0700) deleted when the window is destroyed.
  std::string MakeTempFolder();

  // ---- State ----
  bool Interactive() const { return interactive_; }
  const std::string& CurrentFolder() const { return current_folder_; }
  const std::string& SessionPassword() const { return session_password_; }
  bool PasswordError() const { return password_error_; }
  bool CrcError() const { return crc_error_; }
  bool DiskFull() const { return disk_full_; }
  bool Aborted() const { return aborted_; }
  const std::string& InstallProgram() const { return view_.InstallProgram(); }
  TZipCommon* CurrentExtractor() const { return current_extractor_; }
  TZipCommon* CurrentCompressor() const { return current_compressor_; }
  // The component the progress window's Cancel reaches; set while the window is up.
  TZipCommon* CurrentOperation() const { return current_operation_; }

  AppSettings& Settings() { return settings_; }
  TArchiveView& View() { return view_; }
  TZezAV& Reader() { return dorZezAV_; }
  TZezAV& TreeReader() { return dorTree_; }
  const std::string& ArchiveFile() const { return dorZezAV_.ArchiveFile(); }
  TArcType ArcType() const { return dorZezAV_.ArcType(); }
  const std::string& Caption() const { return caption_; }
  const TActionStates& Actions() const { return actions_; }
  bool Enabled(TAction a) const { return actions_[a]; }

  // ---- Opening, refreshing and closing (open_flow.cpp) ----
  // The Open command: the dialog, then OpenChosenFile.
  void acOpenArchiveExecute();
  // What the Open command does with a chosen file.
  void OpenChosenFile(const std::string& file);
  // A recent file chosen from the Reopen menu.
  void OpenRecentFile(const std::string& file);
  void DisplayArchive(const std::string& file, bool rebuild_tree);
  bool RefreshList(const std::string& file);
  void acRefreshExecute();
  void acCloseArchiveExecute();
  // Commands on the open archive check that its file is still there; false after the message.
  bool CheckArchiveExists();

  // ---- Enabling (enabling_flow.cpp) ----
  void EnableMenus();
  // Whether the type rules alone allow a command, before asking whether it is built yet.
  bool RuleAllows(TAction a) const;

  // ---- Status bar and busy state (status_flow.cpp) ----
  void DisplayTotals(int mode);
  void ApplicationBusy();
  void ApplicationWaiting();
  void SetLedColor(TLedColor color);

  // ---- Filter (filter_flow.cpp) ----
  const std::string& FilterText() const { return filter_text_; }
  const std::vector<std::string>& FilterHistory() const { return filter_history_; }
  // Apply Filter (button, Enter with remember = true, or a choice from the history).
  void ApplyFilter(const std::string& text, bool remember);
  void RemoveFilter();
  void acShowFilterExecute();

  // ---- Folder tree (folder_tree_flow.cpp) ----
  void SelectTreeNode(int node);
  int SelectedTreeNode() const { return tree_node_; }
  // Collapse: back to "Show All Files" and the whole archive.
  void CollapseAll();
  void acShowExplorerExecute();

  // ---- Selection and sorting (selection_flow.cpp) ----
  void acSelectAllExecute();
  void acDeselectAllExecute();
  void acInvertSelectionExecute();
  void acSelectGroupExecute();
  void acDeselectGroupExecute();
  // A click in the list changed the selection.
  void ListSelectionChanged();
  void SortByHeader(TColumnId column);
  void SortByMenu(TColumnId column);

  // ---- Find (find_flow.cpp) ----
  // The Find command: the dialog, then the search it describes.
  void acFindExecute();
  void acFindExecute(const TFindCriteria& criteria);
  void acFindNextExecute();
  bool SearchMade() const { return search_made_; }
  // The Find dialog's earlier masks, newest first.
  const std::vector<std::string>& FindHistory() const { return find_history_; }

  // ---- Progress and the running operation (progress_flow.cpp) ----
  // Opens the progress window for operation, which its Cancel reaches until EndProgress.
  void StartProgress(TZipCommon& operation);
  void EndProgress();
  // The shared progress event; returns the two bar positions for the window to show.
  void ProgressEvent(uint8_t by_file, uint8_t by_archive, int& current_bar, int& total_bar);
  // The user confirmed Cancel in the progress window (or chose the Cancel command).
  void CancelRunningOperation();
  static constexpr std::string_view kCancelQuestion = "Are you sure you want to cancel this task ?";

  // ---- Shared engine events (component_events_flow.cpp) ----
  // Installs the shared handlers on a component; class_name is how "View Last Output" names it.
  void WireComponent(TZipCommon& component, const std::string& class_name);
  void HandleError(const std::string& class_name, const TZipCommon& sender, const std::string& file_name,
                   const std::string& extended, int code);
  void HandlePassword(const std::string& file_name, std::string& password, bool& try_again);
  void HandleCorruptZipHeader(THeaderTypeState flags, bool& cancel);
  const std::string& LastOutput() const { return last_output_; }
  void ClearLastOutput() { last_output_.clear(); }
  void acViewLastOutputExecute();

  // ---- Extract (extract_flow.cpp) ----
  // How an extraction ended: cancelled, or by its counts (done counts only verified entries;
  // errors counts the errors the run reported, also those of no single entry).
  struct TExtractOutcome {
    bool ran = false;  // an extractor ran (false: nothing to extract, or it could not start)
    bool cancelled = false;
    int done = 0, failed = 0, skipped = 0, errors = 0;
    bool Clean() const { return ran && !cancelled && failed == 0 && skipped == 0 && errors == 0; }
  };
  // The Extract command: the dialog, then the extraction it describes, and its result message.
  void acExtractExecute();
  // Extracts every entry of archive below destination (typed form, see ResolveTypedPath; an
  // empty one is refused) without a dialog; the result message when show_message; the folder
  // is opened afterwards only after a clean run.
  TExtractOutcome CmdExtract(const std::string& archive, const std::string& destination, bool open_folder,
                             bool show_message, bool use_stored_dirs = true);
  // Extracts exactly the selected rows of the open archive below destination (an absolute
  // folder) without a dialog or a result message; existing files are asked about.
  TExtractOutcome CmdExtractSelected(const std::string& destination, bool use_stored_dirs = true);
  // The folder relative paths start from; the home folder at first, then the last folder
  // extracted to.
  const std::string& WorkingFolder() const { return working_folder_; }
  void SetWorkingFolder(std::string folder) { working_folder_ = std::move(folder); }
  // The result message of an extraction (empty for a clean run when none is wanted).
  static std::string ExtractResultText(const TExtractOutcome& outcome);

  // ---- Delete (delete_flow.cpp) ----
  // Deletes exactly the selected rows' entries after an explicit Yes; the list is read again
  // from the archive afterwards.
  void acDeleteExecute();
  // Deletes the open archive's file and closes it; on failure the archive stays open.
  void DeleteArchive();

  // ---- Drag out of the list (drag_out_flow.cpp) ----
  // Extracts the selected rows into a fresh private folder and returns the paths a drag offers
  // (the top-level files and folders made there); empty when nothing was extracted cleanly.
  std::vector<std::string> ExtractSelectionForDrag();

  // ---- Check-out (checkout_flow.cpp) ----
  bool ExitCheckoutCheck();

  // ---- Adding files and new archives (add_flow.cpp; the writers' questions in
  // writer_events_flow.cpp) ----
  void acNewArchiveExecute();
  void acAddExecute();
  // The Password dialog: sets or clears the session password.
  void acPasswordExecute();
  // Adds files and folders to archive, which is made when missing (its name picks the writer).
  // The number of files stored; -1 when nothing was there to add, or the write was refused,
  // cancelled or failed.
  int CmdAdd(const std::string& archive, const std::vector<std::string>& files, const TAddOptions& options,
             bool show_result);
  // CmdAdd with the defaults: add, maximum compression, names from the items' common parent.
  int CmdAddDefault(const std::string& archive, const std::vector<std::string>& files, bool show_result);
  // Files and folders dropped onto the window: added to the open archive, or to a new archive
  // when none is open.
  bool CanDropFiles() const;
  void DropFiles(const std::vector<std::string>& paths);

 private:
  // Helpers of the flows, in the same files as their public members.
  void ShowListingErrors();
  void ResetStatusPanels();
  void RebuildTree();
  void LoadFilterHistory();
  void SaveFilterHistory();
  void LoadFindHistory();
  void RemoveStaleTempFolders();
  void RemoveTempFolders();
  void SettingsReloaded();
  struct TExtractJob;
  TExtractOutcome RunExtraction(const TExtractJob& job);
  std::vector<std::string> SelectedNames() const;
  std::vector<std::string> ShownNames() const;
  // Whether the selected names are every entry of the archive, not only of the list.
  bool SelectionCoversArchive(const std::vector<std::string>& selected);
  struct TWriteTarget {
    std::string archive;
    TNewArchiveWriter writer;
    bool replace = false;  // a new archive in place of an existing file
  };
  bool ResolveNewArchive(const std::string& chosen, TWriteTarget& target);
  TAddRequest AddRequestFor(const TWriteTarget& target, bool new_archive) const;
  void ApplyPasswordChange(TPasswordChange change, const std::string& password);
  bool AskAddAndRun(const TWriteTarget& target, bool new_archive, const std::vector<std::string>& dropped);
  int RunWriter(const TWriteTarget& target, const std::vector<std::string>& items, const TAddOptions& options,
                bool show_result);
  void WireWriterQuestions(TCompBase& writer, TAddAction action);
  std::string AddStartFolder() const;

  TMainUi& ui_;
  SettingsStore& store_;
  MruList& mru_;
  AppSettings settings_;
  TZezAV dorZezAV_{AllFormats()};
  TZezAV dorTree_{AllFormats()};
  TArchiveView view_;
  TActionStates actions_{};

  bool interactive_;
  std::string caption_{kBaseCaption};
  std::string current_folder_;
  std::string session_password_;
  bool password_error_ = false, crc_error_ = false, disk_full_ = false, aborted_ = false;
  bool checkout_active_ = false;
  std::string checkout_folder_, checkout_group_;
  std::vector<std::string> temp_folders_;
  TZipCommon* current_compressor_ = nullptr;
  TZipCommon* current_extractor_ = nullptr;
  TZipCommon* current_operation_ = nullptr;

  std::string filter_text_{kDefaultFilter};
  std::vector<std::string> filter_history_;
  int tree_node_ = 0;

  TFindCriteria find_;
  std::vector<std::string> find_history_;
  std::string writer_temp_folder_;
  TDesktopPlaces places_;
  uint64_t settings_counter_ = 0;  // the store's change counter when the settings were read
  bool menu_box_changed_ = false;  // the dialog's menu-shortcut box changed: apply may hide a packaged entry
  bool search_made_ = false;

  // Listing bookkeeping: errors the reader reported, and what the damaged-header question did.
  bool listing_ = false;
  struct ListingError {
    int code;
    std::string file;
  };
  std::vector<ListingError> listing_errors_;
  bool header_message_shown_ = false;
  bool close_after_listing_ = false;

  std::string last_output_;
  int run_errors_ = 0;  // errors reported since the running command began
  std::string working_folder_;

  // The writer of the last add, and the per-run answers of its questions.
  std::unique_ptr<TZipCommon> writer_;
  std::optional<bool> replace_all_;
  bool skip_all_duplicates_ = false;
};

}  // namespace orvix::app
