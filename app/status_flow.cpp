// TMainController: the status bar's totals and LED, and the busy state around long work.
#include "app/main_controller.h"

namespace orvix::app {

void TMainController::DisplayTotals(int mode) {
  if (!interactive_) return;
  const int64_t archive_size = dorZezAV_.ArchiveSize();
  const TTotals t = view_.Totals(mode, archive_size);
  const int ratio = Ratio(t.unpacked, t.packed);
  TStatusPanels p;
  p.type_name = std::string(dorZezAV_.GetArcTypeName());
  while (!p.type_name.empty() && (p.type_name.back() == ' ' || p.type_name.back() == '\t'))
    p.type_name.pop_back();
  p.ratio = "Ratio: " + std::to_string(ratio) + "%";
  p.gauge = ratio;
  p.count = std::to_string(t.count) + (t.count < 2 ? " file" : " files");
  p.packed = "Packed: " + FormatMegabytes(t.packed) + " MB";
  p.unpacked = "Unpacked: " + FormatMegabytes(t.unpacked) + " MB";
  ui_.SetStatusPanels(p);
}

void TMainController::ResetStatusPanels() {
  if (!interactive_) return;
  ui_.SetStatusPanels({"", "0%", 0, "0 files", "", ""});
}

void TMainController::ApplicationBusy() {
  ui_.SetBusy(true);
  SetLedColor(TLedColor::lcRed);
}

void TMainController::ApplicationWaiting() {
  ui_.SetBusy(false);
  SetLedColor(TLedColor::lcLime);
}

void TMainController::SetLedColor(TLedColor color) {
  if (interactive_) ui_.SetLed(color);
}

}  // namespace orvix::app
