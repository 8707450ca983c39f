// What the main window's logic asks of a user interface. The Qt window implements it; tests
// script it with a fake that records every message. Every question has a safe answer for a
// closed box (No, Cancel).
#pragma once

#include <string>

#include <vector>

#include "app/applied_settings.h"
#include "app/archive_view.h"
#include "app/main_actions.h"

namespace orvix {

enum class TMsgKind : uint8_t { mkError, mkInformation, mkConfirmation, mkWarning };
enum class TMsgButtons : uint8_t { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel };
enum class TMsgAnswer : uint8_t { maOK, maCancel, maYes, maNo };

enum class TLedColor : uint8_t { lcLime, lcRed };

// The five status panels left of the hint panel.
struct TStatusPanels {
  std::string type_name;  // 0
  std::string ratio;      // 1, with the gauge at `gauge`
  int gauge = 0;
  std::string count;     // 2
  std::string packed;    // 3
  std::string unpacked;  // 4
  bool operator==(const TStatusPanels&) const = default;
};

class TMainUi {
 public:
  virtual ~TMainUi() = default;

  virtual TMsgAnswer ShowMessage(TMsgKind kind, TMsgButtons buttons, const std::string& text) = 0;
  // A one-line input box; false on Cancel.
  virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // The open dialog ("Open Archive ..."), starting in folder; false on Cancel.
  virtual bool ChooseArchive(const std::string& start_folder, std::string& file) = 0;
  // The password dialog for file; false on Cancel.
  virtual bool AskPassword(const std::string& file_name, std::string& password) = 0;
  // The Find dialog, its name drop-down holding history (newest first); false on Cancel.
  virtual bool AskFindCriteria(const std::vector<std::string>& history, TFindCriteria& criteria) = 0;
  // The "View Last Output" window showing text.
  virtual void ShowLastOutput(const std::string& text) = 0;
  virtual void ShowAbout() = 0;
  // Closes the main window the way its close button does (which asks CanClose).
  virtual void CloseMainWindow() = 0;

  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetStatusPanels(const TStatusPanels& panels) = 0;
  // The status bar's single panel while an operation runs.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetLed(TLedColor color) = 0;
  // Busy: hourglass, list updates suspended; then pending window messages run.
  virtual void SetBusy(bool busy) = 0;
  virtual void ProcessMessages() = 0;
  // The progress window: shown with the main window disabled, or closed again.
  virtual void ShowProgress(bool show) = 0;

  // The view model changed: rows reset, tree rebuilt, selection set by a command.
  virtual void RowsChanged() = 0;
  virtual void TreeChanged() = 0;
  virtual void SelectionChanged() = 0;
  // A found row: make it visible and focus the list.
  virtual void ShowRow(int row) = 0;
  virtual void ActionsChanged(const TActionStates& states) = 0;
  virtual void RecentFilesChanged() = 0;
  // Shows the filter bar or the folder tree when hidden, hides it when shown.
  virtual void ToggleFilterBar() = 0;
  virtual void ToggleExplorer() = 0;

  // Puts the settings into effect: list styles and font, filter bar, toolbar look, stacking.
  virtual void ApplySettings(const TAppliedSettings& applied) = 0;
  // The small "Please Wait ..." window naming file while it opens, or closed again.
  virtual void ShowPleaseWait(bool show, const std::string& file) = 0;
  // Tells the desktop that file was opened (its recent-documents list).
  virtual void AddRecentDocument(const std::string& file) = 0;
};

}  // namespace orvix
