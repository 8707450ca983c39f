#include "engine/core/disk_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "engine/core/messages.h"

namespace orvix {

TDiskManager::TDiskManager()
    : TDiskManager([](const std::string& path, int* error) { return platform::QueryDrive(path, error); },
                   platform::ProbeWriteProtected) {}

TDiskManager::TDiskManager(QueryFunction query, ProbeFunction probe)
    : query_(std::move(query)), probe_(std::move(probe)) {}

bool TDiskManager::Query(const std::string& path, bool probe_write_protection, bool report_errors,
                         const TDiskQueryHooks& hooks) {
  auto fail = [&](int code) {
    if (report_errors && hooks.report) hooks.report(code);
    return false;
  };

  for (;;) {
    int error = 0;
    std::optional<platform::DriveInfo> drive = query_(path, &error);
    if (!drive) {
      // The drive's root, upper-cased as the question has always shown it, and the system's reason.
      std::string root = info_.root.empty() ? path : info_.root;
      std::transform(root.begin(), root.end(), root.begin(), [](unsigned char c) { return std::toupper(c); });
      std::string message =
          root + " " + std::string(MessageText(kMsgNotAccessible)) + "\r\n\r\n" + std::strerror(error);
      if (hooks.retry_unreadable && hooks.retry_unreadable(message)) continue;
      return fail(kMsgNotAccessible);
    }
    info_ = std::move(*drive);

    if (info_.no_medium) {
      if (!hooks.abort_no_medium) return fail(kMsgNotAccessible);
      if (hooks.abort_no_medium()) return fail(kMsgUserCanceled);
      continue;
    }
    if (info_.type == platform::DriveType::NoRootDir) return fail(kMsgNotAccessible);

    if (probe_write_protection && probe_(info_)) {
      if (!hooks.abort_write_protected) return fail(kMsgWriteProtected);
      if (hooks.abort_write_protected()) return fail(kMsgUserCanceled);
      continue;
    }
    return true;
  }
}

}  // namespace orvix
