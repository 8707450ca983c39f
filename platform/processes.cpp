#include "platform/processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace orvix::platform {

int64_t CurrentProcessId() {
  return ::getpid();
}

bool ProcessIsAlive(int64_t pid) {
  // kill with 0 or a negative id would ask about process groups, not one process.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // Signal 0 checks without sending anything; EPERM means the process exists.
  return !(::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH);
}

}  // namespace orvix::platform
