#include "engine/zip/zip_span_disks.h"

#include <array>

#include "engine/core/messages.h"
#include "engine/zip/zip_records.h"
#include "platform/file.h"

namespace orvix::zip {
namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first four bytes of path, or nothing.
std::array<uint8_t, 4> FirstBytes(const platform::File& file) {
  std::array<uint8_t, 4> b{};
  if (file.ReadAt(0, b.data(), b.size()) != 4) b = {};
  return b;
}

bool StartsSet(const std::array<uint8_t, 4>& b) {
  if (b[0] != 'P' || b[1] != 'K') return false;
  return (b[2] == 7 && b[3] == 8) || (b[2] == '0' && b[3] == '0') || (b[2] == 3 && b[3] == 4);
}

}  // namespace

ZipSpanDisks::ZipSpanDisks(TUnBase& owner, uint32_t last_disk, int64_t last_size)
    : owner_(owner), last_disk_(last_disk), last_size_(last_size) {}

std::string ZipSpanDisks::DiskFile(const TUnBase& owner) {
  const std::string& pointed = owner.DiskPath();
  if (pointed.empty()) return owner.ArchiveFile();
  const std::optional<platform::FileInfo> info = platform::StatPath(pointed);
  if (info && info->is_directory) {
    return pointed + (pointed.back() == '/' ? "" : "/") + BaseName(owner.ArchiveFile());
  }
  return pointed;
}

bool ZipSpanDisks::Ask(TUnBase& owner, bool assigned, const char* event_name,
                       const std::function<void(bool&)>& fire) {
  if (!assigned) {
    owner.ReportError(owner.ArchiveFile(), event_name, kMsgRequiredEventNotAssigned);
    return false;
  }
  bool cancel = true;
  fire(cancel);
  if (cancel) owner.SetCancel(true);
  return !cancel;
}

bool ZipSpanDisks::AskLastDisk(TUnBase& owner,
                               const std::function<bool(const std::string&)>& holds_directory) {
  while (!holds_directory(DiskFile(owner))) {
    if (!Ask(owner, bool(owner.OnGetZipLastDisk), "OnGetZipLastDisk",
             [&](bool& cancel) { owner.OnGetZipLastDisk(owner, cancel); }))
      return false;
  }
  return true;
}

bool ZipSpanDisks::Holds(uint32_t disk, const std::string& path) {
  const std::optional<platform::FileInfo> info = platform::StatPath(path);
  if (!info || !info->is_regular || taken_.count({info->dev, info->ino})) return false;
  if (!owner_.QueryDrive(path, false, false)) return false;
  const platform::DriveInfo& drive = owner_.DiskManager().Info();
  // A label "PKBACK# 00n" numbers the disk; it speaks for the file of the archive's name only
  // (a copy named set.z01 on another disk says by its name which disk it was).
  const bool own_name = BaseName(path) == BaseName(owner_.ArchiveFile());
  if (own_name && drive.disk_number != 0 && drive.disk_number != static_cast<int>(disk) + 1) return false;
  // The disk the previous one came from is still in the drive.
  if (drive.type == platform::DriveType::Removable && drive.serial != 0 && drive.serial == previous_serial_)
    return false;

  int error = 0;
  platform::File file = platform::File::OpenRead(path, &error);
  if (!file.IsOpen()) return false;
  if (disk == 0 && last_disk_ != 0 && !StartsSet(FirstBytes(file))) return false;
  if (disk == last_disk_ && file.Size() != last_size_) return false;
  if (disk == wanted_disk_ && wanted_offset_ >= 0) {
    std::array<uint8_t, 4> sig{};
    if (file.ReadAt(wanted_offset_, sig.data(), sig.size()) != 4 || !IsLocalSig(Le32(sig.data())))
      return false;
  }
  if (drive.type == platform::DriveType::Removable) previous_serial_ = drive.serial;
  taken_.insert({info->dev, info->ino});
  return true;
}

std::string ZipSpanDisks::Request(uint32_t disk) {
  while (!Holds(disk, DiskFile(owner_))) {
    bool answered;
    if (disk == 0) {
      answered = Ask(owner_, bool(owner_.OnGetZipFirstDisk), "OnGetZipFirstDisk",
                     [&](bool& cancel) { owner_.OnGetZipFirstDisk(owner_, cancel); });
    } else {
      answered = Ask(owner_, bool(owner_.OnGetZipNextDisk), "OnGetZipNextDisk", [&](bool& cancel) {
        owner_.OnGetZipNextDisk(owner_, std::to_string(disk + 1), cancel);
      });
    }
    if (!answered) return {};
  }
  owner_.SetVolumeNumber(static_cast<int>(disk) + 1);
  return DiskFile(owner_);
}

}  // namespace orvix::zip
