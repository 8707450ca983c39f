// Elapsed time of a run, leaving out the time a person spends answering an error.
#pragma once

#include <cstdint>
#include <functional>

namespace orvix {

class TEngineTimer {
 public:
  // Milliseconds from any fixed origin; tests pass a clock they move by hand.
  using Clock = std::function<int64_t()>;

  TEngineTimer();
  explicit TEngineTimer(Clock clock);

  void Start();
  // Pause and Resume bracket an error handler. Nested pairs count once; both do nothing while the
  // timer is stopped.
  void Pause();
  void Resume();
  // Stops a running timer and keeps its elapsed time; a stopped timer keeps the last value.
  float Stop();

  bool Running() const { return running_; }
  float ElapsedSeconds() const { return elapsed_seconds_; }

 private:
  Clock clock_;
  int64_t start_tick_ = 0;
  int64_t stop_tick_ = 0;
  int64_t pause_tick_ = 0;
  int pause_depth_ = 0;
  bool running_ = false;
  float elapsed_seconds_ = 0;
};

}  // namespace orvix
