// The main window's caption, status bar and LED, the busy state, and the progress window of a
// running operation.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::app {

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

class TStatusUi {
 public:
  virtual ~TStatusUi() = default;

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
  // The progress window's two bars (percent of the entry and of the run) and the entry's name.
  virtual void SetProgressBars(int current, int total, const std::string& name) = 0;
};

}  // namespace orvix::app
