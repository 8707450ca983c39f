#include "app/main_controller.h"

#include "app/working_folder.h"

namespace orvix::app {

TMainController::TMainController(TMainUi& ui, SettingsStore& store, MruList& mru, bool interactive)
    : ui_(ui), store_(store), mru_(mru), interactive_(interactive) {
  dorZezAV_.SetName("dorZezAV");
  dorTree_.SetName("dorTree");
  // "*.*" must list the entries of every folder; the rows keep to the chosen folder themselves.
  dorZezAV_.SetRecurseDirs(true);
  dorTree_.SetRecurseDirs(true);
  dorZezAV_.OnRead = [this](TComponent&, int64_t offset, int) { view_.AddEntry(dorZezAV_.Entry(), offset); };
  dorZezAV_.OnTotals = [this](TComponent&, int64_t unpacked, int64_t packed, int, int) {
    view_.SetReaderTotals(packed, unpacked);
  };
  WireComponent(dorZezAV_, "tzezav");
  WireComponent(dorTree_, "tzezav");
  view_.SetInteractive(interactive_);
  working_folder_ = HomeFolder();
}

TMainController::~TMainController() = default;

}  // namespace orvix::app
