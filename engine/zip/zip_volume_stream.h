// The files of a split ZIP set read as one stream: byte o of disk d lies at position
// base(d) + o, where base(d) is the size of every disk before it. A read that reaches the end
// of one volume goes on at the start of the next, so one entry's data may cross volumes. An
// archive of one file is a set of one disk.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/file_source.h"
#include "engine/core/stream32.h"
#include "platform/file.h"

namespace orvix::zip {

// "name.z01" for disk 0 of a set whose last disk is n > 0; the last disk keeps the archive's name.
std::string SplitVolumeName(const std::string& archive, uint32_t disk, uint32_t last_disk);

class ZipVolumeStream final : public TStream32 {
 public:
  // The file for disk (0-based); "" when the request was refused.
  using Request = std::function<std::string(uint32_t disk)>;

  // last is the open archive: the set's last disk.
  ZipVolumeStream(std::string last_path, platform::File last, uint32_t last_disk, Request request);
  ~ZipVolumeStream() override;

  // Opens disk and every disk before it not open yet, asking for each in turn. False when a
  // request was refused or a file could not be opened (FailedCode() says which; a refused
  // volume is not asked for again), or when disk lies beyond the set.
  bool Reach(uint32_t disk);
  // Where byte offset of disk lies in the stream; disk must have been reached.
  int64_t PositionOf(uint32_t disk, int64_t offset) const { return volumes_[disk].base + offset; }
  const RandomAccessSource& Source(uint32_t disk) const { return *volumes_[disk].source; }
  uint32_t LastDisk() const { return last_disk_; }
  // Spanned disks: every disk's file has the archive's name on its own medium, so one name comes
  // back for every disk, and the last disk is asked for like the others (the one read at the
  // start may have left the drive).
  void SetSpanned(bool on) { spanned_ = on; }
  // The file of the last failed request and the message code (25235, 25443, 25135).
  const std::string& FailedName() const { return failed_name_; }
  int FailedCode() const { return failed_code_; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return -1; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  const char* ClassName() const override { return "ZipVolumeStream"; }

 private:
  struct Volume {
    std::string path;
    platform::File file;
    std::unique_ptr<FileSource> source;
    int64_t base = 0;
    int64_t size = 0;
  };
  bool Open(uint32_t disk, const std::string& path, platform::File file);

  uint32_t last_disk_;
  Request request_;
  // Disks 0..n opened so far, in order. A deque, so that a volume never moves: its source
  // refers to its file.
  std::deque<Volume> volumes_;
  std::string last_path_;
  platform::File last_file_;
  std::set<std::string> seen_;
  int64_t position_ = 0;
  bool spanned_ = false;
  std::string failed_name_;
  int failed_code_ = 0;
};

}  // namespace orvix::zip
