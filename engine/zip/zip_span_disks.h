// The disk questions of a ZIP set spanned over removable disks. Every disk holds a file of the
// archive's name; only the last one holds the directory. The extractor first makes sure the
// last disk is in the drive, reads the directory, and then asks for the disks that hold the
// entries' data in turn: the first disk by OnGetZipFirstDisk, each later one by
// OnGetZipNextDisk with its number. A question is asked only while the disk found is not the
// one wanted, and every question presets Cancel, so a handler that does nothing ends the run.
//
// Where a disk is found: the extractor's DiskPath when a handler set it (a folder holding the
// archive's name, or a file), else the archive's own path, the drive the set was opened from.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "engine/core/extractor_base.h"

namespace orvix::zip {

class ZipSpanDisks {
 public:
  // last_disk and last_size: the disk whose directory the run read, and its file's size.
  ZipSpanDisks(TUnBase& owner, uint32_t last_disk, int64_t last_size);

  // The file where a disk is expected now.
  static std::string DiskFile(const TUnBase& owner);
  // Asks OnGetZipLastDisk until the file at DiskFile ends with the directory (holds_directory
  // says so). False when refused (Cancel is then set) or the event is missing (25270).
  static bool AskLastDisk(TUnBase& owner, const std::function<bool(const std::string&)>& holds_directory);

  // The entry to be read next starts at offset of disk: the disk that holds it must show a local
  // header there.
  void Want(uint32_t disk, int64_t offset) {
    wanted_disk_ = disk;
    wanted_offset_ = offset;
  }
  // The volume stream's request: the file of disk (0-based), asking until it is there; "" when
  // refused.
  std::string Request(uint32_t disk);

 private:
  // Fires one disk question (Cancel preset); false when it is missing or answered Cancel.
  static bool Ask(TUnBase& owner, bool assigned, const char* event_name,
                  const std::function<void(bool&)>& fire);
  // Whether path is disk's file: it exists, its drive answers, a numbered label names this disk,
  // a removable medium is not the one the previous disk came from, the file was not taken for
  // another disk, and the bytes agree (the first disk starts a set, the last is the one the
  // directory came from, the wanted entry's local header is where the directory puts it).
  bool Holds(uint32_t disk, const std::string& path);

  TUnBase& owner_;
  uint32_t last_disk_;
  int64_t last_size_;
  uint32_t wanted_disk_ = 0;
  int64_t wanted_offset_ = -1;
  uint32_t previous_serial_ = 0;
  // The files taken for disks so far (device, inode): one file is never two disks.
  std::set<std::pair<uint64_t, uint64_t>> taken_;
};

}  // namespace orvix::zip
