// Process ids: this program's own, and whether another process is still running.
#pragma once

#include <cstdint>

namespace orvix::platform {

int64_t CurrentProcessId();

// False only when no process with this id exists (pid <= 0 names none). A process that belongs
// to another user, or one whose state cannot be found out, counts as running: callers use the
// answer to decide whether that process's files may go.
bool ProcessIsAlive(int64_t pid);

}  // namespace orvix::platform
