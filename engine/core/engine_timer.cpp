#include "engine/core/engine_timer.h"

#include <chrono>
#include <utility>

namespace orvix {

namespace {
int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TEngineTimer::TEngineTimer() : clock_(SteadyMilliseconds) {}
TEngineTimer::TEngineTimer(Clock clock) : clock_(std::move(clock)) {}

void TEngineTimer::Start() {
  start_tick_ = clock_();
  pause_depth_ = 0;
  elapsed_seconds_ = 0;
  running_ = true;
}

void TEngineTimer::Pause() {
  if (!running_) return;
  if (pause_depth_++ == 0) pause_tick_ = clock_();
}

void TEngineTimer::Resume() {
  if (!running_ || pause_depth_ == 0) return;
  if (--pause_depth_ == 0) start_tick_ += clock_() - pause_tick_;
}

float TEngineTimer::Stop() {
  if (!running_) return elapsed_seconds_;
  stop_tick_ = clock_();
  // A stop inside an error handler counts up to the moment the handler was entered.
  int64_t end = pause_depth_ > 0 ? pause_tick_ : stop_tick_;
  elapsed_seconds_ = static_cast<float>(end - start_tick_) / 1000.0f;
  running_ = false;
  pause_depth_ = 0;
  return elapsed_seconds_;
}

}  // namespace orvix
