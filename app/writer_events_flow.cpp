// TMainController: the writers' own questions and status lines during an add (the shared
// error, password and disk handlers are in component_events_flow.cpp). Answers given "to all"
// hold for the rest of one run only.
#include "app/archive_view.h"
#include "app/main_controller.h"
#include "engine/core/comp_base.h"

namespace orvix::app {

namespace {

constexpr std::string_view kRenameEmpty = "In order to rename the file, you must enter a valid file name.";
constexpr std::string_view kRenameUnchanged =
    "In order to change the file name, you must enter \r\na file name that is different from the original file.";

std::string ReplaceQuestion(const std::string& name, const std::string& new_name, const TDateTime& date,
                            const TDateTime& new_date, int64_t size, int64_t new_size) {
  return "Do you want to replace this file:\r   " + name + "\r   Size: " + std::to_string(size) +
         " bytes    Date: " + FormatListDate(date) + "\r\rWith this file ?\r   " + new_name +
         "\r   Size: " + std::to_string(new_size) + " bytes    Date: " + FormatListDate(new_date);
}

}  // namespace

void TMainController::WireWriterQuestions(TCompBase& writer, TAddAction action) {
  writer.OnProgress = [this](TComponent&, uint8_t by_file, uint8_t by_archive) {
    int current = 0, total = 0;
    ProgressEvent(by_file, by_archive, current, total);
  };
  writer.OnBegin = [this, &writer](TComponent&, const std::string& file, int, bool&) {
    ui_.SetStatusText((writer.Switch() == swDelete ? "Deleting: " : "Compressing: ") + file);
  };
  writer.OnEnd = [this](TComponent&, const std::string&, bool) { ui_.SetStatusText(""); };
  writer.OnDeleteFile = [this](TComponent&, const std::string& file, int, int) {
    ui_.SetStatusText("Deleting: " + file);
  };
  writer.OnNonWriteableArchive = [this](TComponent&, const std::string& archive, bool& write) {
    write = ui_.ShowMessage(TMsgKind::mkWarning, TMsgButtons::mbYesNo,
                            archive + " is Read Only, System File, or Hidden File ...\r\rWrite to this file ?") ==
            TMsgAnswer::maYes;
  };
  writer.OnReplaceFile = [this, action](TComponent&, const std::string& name, const std::string& new_name,
                                        TDateTime date, TDateTime new_date, int64_t size, int64_t new_size, int,
                                        int, bool& replace) {
    if (action == TAddAction::kUpdate) {
      replace = new_date > date;
      return;
    }
    if (replace_all_) {
      replace = *replace_all_;
      return;
    }
    switch (ui_.AskReplace(ReplaceQuestion(name, new_name, date, new_date, size, new_size))) {
      case TReplaceAnswer::kYes:
        replace = true;
        break;
      case TReplaceAnswer::kNo:
        replace = false;
        break;
      case TReplaceAnswer::kYesToAll:
        replace = true;
        replace_all_ = true;
        break;
      case TReplaceAnswer::kNoToAll:
        replace = false;
        replace_all_ = false;
        break;
    }
  };
  writer.OnRenameDupeFile = [this, action](TComponent&, const std::string& entry, std::string& name,
                                           bool& rename) {
    rename = false;
    // Update keeps an entry whose file is not newer, without a word.
    if (action == TAddAction::kUpdate || skip_all_duplicates_) return;
    for (;;) {
      std::string typed = entry;
      const TDuplicateAnswer a = ui_.AskDuplicateName(entry, typed);
      if (a == TDuplicateAnswer::kSkipAll) skip_all_duplicates_ = true;
      if (a != TDuplicateAnswer::kRename) return;
      if (typed.empty()) {
        ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kRenameEmpty));
        continue;
      }
      if (typed == entry) {
        ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kRenameUnchanged));
        continue;
      }
      name = typed;
      rename = true;
      return;
    }
  };
}

}  // namespace orvix::app
