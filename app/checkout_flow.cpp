// TMainController: the check-out folder, which closing the archive or the program offers to delete.
#include "app/main_controller.h"
#include "platform/temp_files.h"

namespace orvix::app {

bool TMainController::ExitCheckoutCheck() {
  if (!checkout_active_) return true;
  const TMsgAnswer a = ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNoCancel,
                                       "Do you want to delete the Check Out folder \"" + checkout_folder_ +
                                           "\" and the \nprogram group \"" + checkout_group_ + "\" ?");
  if (a == TMsgAnswer::maCancel) return false;
  if (a == TMsgAnswer::maYes) platform::RemoveTree(checkout_folder_);
  checkout_active_ = false;
  return true;
}

}  // namespace orvix::app
