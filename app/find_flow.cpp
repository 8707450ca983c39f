// TMainController: Find and Find Next over the list's rows, and the Find dialog's history.
#include "app/main_controller.h"
#include "app/window_state.h"

namespace orvix::app {

namespace {

constexpr std::string_view kNothingFound = "No file matching your criteria was found.";
constexpr std::string_view kNothingMore = "No more files matching your criteria were found.";

}  // namespace

void TMainController::acFindExecute() {
  TFindCriteria criteria;
  if (ui_.AskFindCriteria(find_history_, criteria)) acFindExecute(criteria);
}

void TMainController::acFindExecute(const TFindCriteria& criteria) {
  find_ = criteria;
  PushHistory(find_history_, criteria.mask, kFindHistorySize);
  SaveHistory(store_.Registry(), kFindSection, find_history_, kFindHistorySize);
  const int row = view_.FindFile(0, find_);
  ui_.SelectionChanged();
  if (row >= 0) {
    ui_.ShowRow(row);
  } else {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNothingFound));
  }
  search_made_ = true;
  EnableMenus();
  DisplayTotals(1);
}

void TMainController::acFindNextExecute() {
  if (!search_made_) return;
  const int first = view_.FirstSelected();
  const int row = view_.FindFile(first < 0 ? 0 : first + 1, find_);
  ui_.SelectionChanged();
  if (row >= 0) {
    ui_.ShowRow(row);
  } else {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNothingMore));
  }
  DisplayTotals(1);
}

void TMainController::LoadFindHistory() {
  find_history_ = LoadHistory(store_.Registry(), kFindSection, kFindHistorySize);
}

}  // namespace orvix::app
