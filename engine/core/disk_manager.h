// The drive query every run on removable media repeats: which medium holds the archive, and
// whether it can be used (a disk in the drive, not write-protected), asking the person to fix it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/drive_info.h"

namespace orvix {

// How the query talks to its owner. Every member may be empty.
struct TDiskQueryHooks {
  // No disk in the drive / the disk is write-protected: true aborts, false tries again.
  std::function<bool()> abort_no_medium;
  std::function<bool()> abort_write_protected;
  // The drive could not be read; message says why. true tries again.
  std::function<bool(const std::string& message)> retry_unreadable;
  // Reports a message code through the owner's OnError.
  std::function<void(int code)> report;
};

class TDiskManager {
 public:
  using QueryFunction =
      std::function<std::optional<platform::DriveInfo>(const std::string& path, int* error)>;
  using ProbeFunction = std::function<bool(const platform::DriveInfo& drive)>;

  TDiskManager();
  // Tests replace the system's drive query and write-protection probe.
  TDiskManager(QueryFunction query, ProbeFunction probe);

  // Queries the drive of path. Without a disk it asks abort_no_medium (no hook: 25170 "is not
  // accessible"); when probe_write_protection is set and the disk refuses writes it asks
  // abort_write_protected (no hook: 25171); an abort reports 25443. A drive that cannot be read
  // is offered for a retry. Reports go out only when report_errors is set. False when the drive
  // cannot be used; Info() then holds what was learnt.
  bool Query(const std::string& path, bool probe_write_protection, bool report_errors,
             const TDiskQueryHooks& hooks);

  const platform::DriveInfo& Info() const { return info_; }
  bool Removable() const { return info_.type == platform::DriveType::Removable; }

 private:
  QueryFunction query_;
  ProbeFunction probe_;
  platform::DriveInfo info_;
};

}  // namespace orvix
