// TMainController: the filter bar's mask over the list, and its remembered masks.
#include "app/archive_rules.h"
#include "app/main_controller.h"

namespace orvix::app {

void TMainController::ApplyFilter(const std::string& text, bool remember) {
  if (ArchiveFile().empty() || !IsValidArcType(ArcType())) return;
  filter_text_ = text.empty() ? std::string(kDefaultFilter) : text;
  if (remember && !text.empty()) {
    std::erase(filter_history_, text);
    filter_history_.insert(filter_history_.begin(), text);
    if (filter_history_.size() > kFilterHistorySize) filter_history_.resize(kFilterHistorySize);
    SaveFilterHistory();
  }
  DisplayArchive(ArchiveFile(), false);
}

void TMainController::RemoveFilter() {
  ApplyFilter("", false);
}

void TMainController::acShowFilterExecute() {
  ui_.ToggleFilterBar();
}

void TMainController::LoadFilterHistory() {
  for (int i = 1; i <= kFilterHistorySize; ++i) {
    std::string item = store_.ReadRegString(kFiltersSection, std::to_string(i));
    if (!item.empty()) filter_history_.push_back(item);
  }
}

void TMainController::SaveFilterHistory() {
  for (int i = 0; i < kFilterHistorySize; ++i) {
    const std::string value =
        i < static_cast<int>(filter_history_.size()) ? filter_history_[i] : std::string();
    store_.WriteRegString(kFiltersSection, std::to_string(i + 1), value);
  }
}

}  // namespace orvix::app
