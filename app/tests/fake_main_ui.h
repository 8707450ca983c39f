// A scripted user interface for the main window's logic: answers come from queues, and every
// message, caption and status line is recorded. One section per interface TMainUi combines.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/main_ui.h"

namespace orvix::testing {

class FakeMainUi : public app::TMainUi {
 public:
  // ---- TMessageUi ----
  struct Message {
    app::TMsgKind kind;
    app::TMsgButtons buttons;
    std::string text;
  };
  std::vector<Message> messages;
  std::deque<app::TMsgAnswer> answers;  // empty: the safe answer of a closed box
  std::deque<std::string> inputs;       // empty: Cancel
  std::vector<std::string> input_captions;
  int password_requests = 0;
  std::string password_answer;

  app::TMsgAnswer ShowMessage(app::TMsgKind kind, app::TMsgButtons buttons,
                              const std::string& text) override {
    messages.push_back({kind, buttons, text});
    if (!answers.empty()) {
      app::TMsgAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    switch (buttons) {
      case app::TMsgButtons::mbOK:
        return app::TMsgAnswer::maOK;
      case app::TMsgButtons::mbYesNo:
        return app::TMsgAnswer::maNo;
      default:
        return app::TMsgAnswer::maCancel;
    }
  }
  bool InputBox(const std::string& c, const std::string&, std::string& value) override {
    input_captions.push_back(c);
    if (inputs.empty()) return false;
    value = inputs.front();
    inputs.pop_front();
    return true;
  }
  bool AskPassword(const std::string&, std::string& password) override {
    ++password_requests;
    if (password_answer.empty()) return false;
    password = password_answer;
    return true;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }

  // ---- TOpenUi ----
  std::deque<std::string> chosen_files;  // empty: Cancel
  std::vector<std::string> please_wait;  // "show <file>" and "hide", in order
  std::vector<std::string> recent_documents;

  bool ChooseArchive(const std::string&, std::string& file) override {
    if (chosen_files.empty()) return false;
    file = chosen_files.front();
    chosen_files.pop_front();
    return true;
  }
  void ShowPleaseWait(bool show, const std::string& file) override {
    please_wait.push_back(show ? "show " + file : "hide");
  }
  void AddRecentDocument(const std::string& file) override { recent_documents.push_back(file); }

  // ---- TStatusUi ----
  std::string caption;
  app::TStatusPanels panels;
  std::string status_text;
  app::TLedColor led = app::TLedColor::lcLime;
  bool busy = false, progress_shown = false;

  void SetCaption(const std::string& c) override { caption = c; }
  void SetStatusPanels(const app::TStatusPanels& p) override { panels = p; }
  void SetStatusText(const std::string& t) override { status_text = t; }
  void SetLed(app::TLedColor c) override { led = c; }
  void SetBusy(bool b) override { busy = b; }
  void ProcessMessages() override {}
  void ShowProgress(bool show) override { progress_shown = show; }
  int progress_updates = 0;
  void SetProgressBars(int, int, const std::string&) override { ++progress_updates; }

  // ---- TViewUi ----
  app::TActionStates actions{};
  int rows_changed = 0, tree_changed = 0, selection_changed = 0, recent_changed = 0;
  int shown_row = -1;

  void RowsChanged() override { ++rows_changed; }
  void TreeChanged() override { ++tree_changed; }
  void SelectionChanged() override { ++selection_changed; }
  void ShowRow(int row) override { shown_row = row; }
  void ActionsChanged(const app::TActionStates& s) override { actions = s; }
  void RecentFilesChanged() override { ++recent_changed; }

  // ---- TFindUi ----
  std::deque<app::TFindCriteria> find_answers;  // empty: Cancel
  std::vector<std::string> find_history_shown;

  bool AskFindCriteria(const std::vector<std::string>& history, app::TFindCriteria& criteria) override {
    find_history_shown = history;
    if (find_answers.empty()) return false;
    criteria = find_answers.front();
    find_answers.pop_front();
    return true;
  }

  // ---- TLookUi ----
  app::TAppliedSettings applied;
  int settings_applied = 0;

  void ApplySettings(const app::TAppliedSettings& a) override {
    applied = a;
    ++settings_applied;
  }

  // ---- TWindowUi ----
  std::string last_output_shown;
  int about_shown = 0, close_requests = 0, filter_bar_toggles = 0, explorer_toggles = 0;

  void ToggleFilterBar() override { ++filter_bar_toggles; }
  void ToggleExplorer() override { ++explorer_toggles; }
  void ShowLastOutput(const std::string& text) override { last_output_shown = text; }
  void ShowAbout() override { ++about_shown; }
  void CloseMainWindow() override { ++close_requests; }

  // ---- TConfigUi ----
  // Each edit changes the dialog's values and returns true for OK, false for Cancel; after an
  // OK the dialog asks the controller, and a refused OK goes on with the next edit. No edits
  // left: Cancel.
  struct ConfigCall {
    app::TConfigPage page;
    app::TDesktopFacts facts;
  };
  std::vector<ConfigCall> config_calls;
  std::deque<std::function<bool(app::AppSettings&)>> config_edits;
  std::vector<app::TConfigProblem> config_problems;
  bool visit_associations = false;
  int settings_changed = 0;

  bool EditConfiguration(const app::TConfigRequest& request, app::AppSettings& settings,
                         bool& associations_visited) override {
    config_calls.push_back({request.page, request.facts});
    while (!config_edits.empty()) {
      auto edit = std::move(config_edits.front());
      config_edits.pop_front();
      if (!edit(settings)) return false;
      const auto problem = request.accept(settings);
      if (!problem) {
        associations_visited = visit_associations;
        return true;
      }
      config_problems.push_back(*problem);
    }
    return false;
  }
  void SettingsChanged() override { ++settings_changed; }

  // ---- TExtractUi ----
  // Each dialog shown is recorded with the options it started from; an answer changes them and
  // returns true for Extract. No answers left: Cancel.
  std::vector<std::pair<app::TExtractChoices, app::TExtractOptions>> extract_dialogs;
  std::deque<std::function<bool(app::TExtractOptions&)>> extract_answers;
  struct OverwriteCall {
    app::TFileFacts existing, incoming;
  };
  std::vector<OverwriteCall> overwrite_calls;
  std::deque<app::TOverwriteAnswer> overwrite_answers;  // empty: No, as a closed dialog answers
  std::vector<std::string> opened_folders;

  bool AskExtractOptions(const app::TExtractChoices& choices, app::TExtractOptions& options) override {
    extract_dialogs.emplace_back(choices, options);
    if (extract_answers.empty()) return false;
    auto answer = std::move(extract_answers.front());
    extract_answers.pop_front();
    return answer(options);
  }
  app::TOverwriteAnswer AskOverwrite(const app::TFileFacts& existing, const app::TFileFacts& incoming) override {
    overwrite_calls.push_back({existing, incoming});
    if (overwrite_answers.empty()) return app::TOverwriteAnswer::kNo;
    const app::TOverwriteAnswer a = overwrite_answers.front();
    overwrite_answers.pop_front();
    return a;
  }
  void OpenFolder(const std::string& folder) override { opened_folders.push_back(folder); }

  // ---- TAddUi ----
  std::deque<std::string> new_archive_names;  // empty: Cancel
  std::vector<std::string> new_archive_folders;
  // Each answer fills the dialog's choice; empty: Cancel.
  std::deque<std::function<void(app::TAddChoice&)>> add_answers;
  std::vector<app::TAddRequest> add_requests;
  struct PasswordEdit {
    app::TPasswordChange change;
    std::string password;
  };
  std::deque<PasswordEdit> password_edits;  // empty: Cancel
  std::vector<bool> password_set_shown;
  std::deque<app::TReplaceAnswer> replace_answers;  // empty: No, as a closed box
  std::vector<std::string> replace_questions;
  struct DuplicateAnswer {
    app::TDuplicateAnswer answer;
    std::string name;
  };
  std::deque<DuplicateAnswer> duplicate_answers;  // empty: Skip
  std::vector<std::string> duplicate_entries;

  bool ChooseNewArchive(const std::string& folder, std::string& file) override {
    new_archive_folders.push_back(folder);
    if (new_archive_names.empty()) return false;
    file = new_archive_names.front();
    new_archive_names.pop_front();
    return true;
  }
  bool AskAddFiles(const app::TAddRequest& request, app::TAddChoice& choice) override {
    add_requests.push_back(request);
    if (add_answers.empty()) return false;
    choice.files = request.files;
    add_answers.front()(choice);
    add_answers.pop_front();
    return true;
  }
  bool EditPassword(bool password_set, app::TPasswordChange& change, std::string& password) override {
    password_set_shown.push_back(password_set);
    if (password_edits.empty()) return false;
    change = password_edits.front().change;
    password = password_edits.front().password;
    password_edits.pop_front();
    return true;
  }
  app::TReplaceAnswer AskReplace(const std::string& text) override {
    replace_questions.push_back(text);
    if (replace_answers.empty()) return app::TReplaceAnswer::kNo;
    const auto a = replace_answers.front();
    replace_answers.pop_front();
    return a;
  }
  app::TDuplicateAnswer AskDuplicateName(const std::string& entry, std::string& name) override {
    duplicate_entries.push_back(entry);
    if (duplicate_answers.empty()) return app::TDuplicateAnswer::kSkip;
    const auto a = duplicate_answers.front();
    duplicate_answers.pop_front();
    name = a.name;
    return a.answer;
  }
};

}  // namespace orvix::testing
