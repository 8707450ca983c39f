// TMainController: the progress window of a running operation, and cancelling that operation.
#include "app/main_controller.h"

namespace orvix::app {

void TMainController::StartProgress(TZipCommon& operation) {
  current_operation_ = &operation;
  aborted_ = false;
  ui_.SetStatusText("");
  ui_.ShowProgress(true);
  ui_.SetBusy(true);
}

void TMainController::EndProgress() {
  current_operation_ = nullptr;
  ui_.ShowProgress(false);
  ui_.ProcessMessages();
  ui_.SetBusy(false);
}

void TMainController::ProgressEvent(uint8_t by_file, uint8_t by_archive, int& current_bar, int& total_bar) {
  current_bar = by_file;
  total_bar = by_archive <= 1 ? 1 : by_archive;
  ui_.ProcessMessages();
}

void TMainController::CancelRunningOperation() {
  // Only the operation that opened the progress window is cancelled, never a component left
  // over from an earlier command.
  if (!current_operation_) return;
  current_operation_->SetCancel(true);
  ui_.SetStatusText("Aborting ...");
  aborted_ = true;
}

}  // namespace orvix::app
