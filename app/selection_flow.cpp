// TMainController: the selection commands and sorting the list.
#include "app/main_controller.h"

namespace orvix::app {

namespace {

constexpr std::string_view kGroupPrompt = "Please enter file mask (Example: *.doc) :";

}  // namespace

void TMainController::acSelectAllExecute() {
  view_.SelectAll(true);
  ui_.SelectionChanged();
  DisplayTotals(1);
}

void TMainController::acDeselectAllExecute() {
  view_.SelectAll(false);
  ui_.SelectionChanged();
  DisplayTotals(1);
}

void TMainController::acInvertSelectionExecute() {
  view_.InvertSelection();
  ui_.SelectionChanged();
  DisplayTotals(1);
}

void TMainController::acSelectGroupExecute() {
  std::string mask;
  if (ui_.InputBox("Select Group", std::string(kGroupPrompt), mask)) {
    view_.SelectGroup(mask, true);
    ui_.SelectionChanged();
  }
  DisplayTotals(1);
}

void TMainController::acDeselectGroupExecute() {
  std::string mask;
  if (ui_.InputBox("Deselect Group", std::string(kGroupPrompt), mask)) {
    view_.SelectGroup(mask, false);
    ui_.SelectionChanged();
  }
  DisplayTotals(1);
}

void TMainController::ListSelectionChanged() {
  DisplayTotals(1);
}

void TMainController::SortByHeader(TColumnId column) {
  view_.SortByHeader(column);
  ui_.RowsChanged();
}

void TMainController::SortByMenu(TColumnId column) {
  view_.SortByMenu(column);
  ui_.RowsChanged();
}

}  // namespace orvix::app
