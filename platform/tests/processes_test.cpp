#include "platform/processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvix::platform {
namespace {

TEST(Processes, RunningProcessesAreAliveAndGoneOnesAreNot) {
  EXPECT_EQ(CurrentProcessId(), ::getpid());
  EXPECT_TRUE(ProcessIsAlive(CurrentProcessId()));
  // Always there; for a normal user it answers "not permitted", which still means it runs.
  EXPECT_TRUE(ProcessIsAlive(1));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(ProcessIsAlive(child));

  // Ids that name no single process: kill() would take them for process groups.
  for (int64_t pid : {int64_t{0}, int64_t{-1}, -int64_t{::getpid()}, int64_t{1} << 40})
    EXPECT_FALSE(ProcessIsAlive(pid)) << pid;
}

}  // namespace
}  // namespace orvix::platform
