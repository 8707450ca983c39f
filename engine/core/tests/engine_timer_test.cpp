#include "engine/core/engine_timer.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

TEST(EngineTimer, NestedPausesCountOnceAndStopInsideAPauseEndsThere) {
  int64_t now = 0;
  TEngineTimer timer([&] { return now; });
  timer.Pause();  // stopped: nothing to pause
  timer.Start();
  now = 1000;
  timer.Pause();
  now = 2000;
  timer.Pause();
  now = 3000;
  timer.Resume();
  now = 4000;
  timer.Resume();
  now = 4500;
  EXPECT_FLOAT_EQ(timer.Stop(), 1.5f);
  EXPECT_FALSE(timer.Running());

  timer.Start();
  now = 5000;
  timer.Pause();
  now = 9000;
  EXPECT_FLOAT_EQ(timer.Stop(), 0.5f);
  EXPECT_FLOAT_EQ(timer.ElapsedSeconds(), 0.5f);
}

}  // namespace
}  // namespace orvix
