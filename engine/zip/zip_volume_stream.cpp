#include "engine/zip/zip_volume_stream.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/messages.h"

namespace orvix::zip {

std::string SplitVolumeName(const std::string& archive, uint32_t disk, uint32_t last_disk) {
  if (disk >= last_disk) return archive;
  std::string base = archive;
  std::size_t slash = base.rfind('/');
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
  char ext[16];
  std::snprintf(ext, sizeof ext, ".z%02u", disk + 1);
  return base + ext;
}

ZipVolumeStream::ZipVolumeStream(std::string last_path, platform::File last, uint32_t last_disk, Request request)
    : last_disk_(last_disk), request_(std::move(request)), last_path_(std::move(last_path)),
      last_file_(std::move(last)) {
  seen_.insert(last_path_);
  if (last_disk_ == 0) Open(0, last_path_, std::move(last_file_));
}

ZipVolumeStream::~ZipVolumeStream() = default;

bool ZipVolumeStream::Open(uint32_t disk, const std::string& path, platform::File file) {
  Volume v;
  v.path = path;
  v.file = std::move(file);
  v.size = std::max<int64_t>(v.file.Size(), 0);
  v.base = disk == 0 ? 0 : volumes_[disk - 1].base + volumes_[disk - 1].size;
  volumes_.push_back(std::move(v));
  // The source holds a reference to the file: made once the file has its place.
  volumes_.back().source = std::make_unique<FileSource>(volumes_.back().file);
  return true;
}

bool ZipVolumeStream::Reach(uint32_t disk) {
  if (disk > last_disk_) return false;
  // A volume that was refused once is not asked for again in the same run.
  if (failed_code_ != 0 && disk >= volumes_.size()) return false;
  while (volumes_.size() <= disk) {
    const auto next = static_cast<uint32_t>(volumes_.size());
    if (next == last_disk_ && !spanned_) {
      Open(next, last_path_, std::move(last_file_));
      continue;
    }
    const std::string path = request_ ? request_(next) : std::string();
    if (path.empty()) {
      failed_name_ = SplitVolumeName(last_path_, next, last_disk_);
      failed_code_ = kMsgUserCanceled;
      return false;
    }
    // A chain that names one file twice would read it twice; stop it there.
    if (!seen_.insert(path).second && !spanned_) {
      failed_name_ = path;
      failed_code_ = 25135;  // broken multi-volume chain
      return false;
    }
    int error = 0;
    platform::File file = platform::File::OpenRead(path, &error);
    if (!file.IsOpen()) {
      failed_name_ = path;
      failed_code_ = kMsgErrorOpeningFile;
      return false;
    }
    Open(next, path, std::move(file));
  }
  return true;
}

int64_t ZipVolumeStream::Read(void* buffer, int64_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    // The volume holding position_, reaching the next one when it lies past those open.
    std::size_t i = 0;
    while (i < volumes_.size() && position_ >= volumes_[i].base + volumes_[i].size) ++i;
    if (i == volumes_.size()) {
      if (i > last_disk_ || !Reach(static_cast<uint32_t>(i))) break;
      continue;
    }
    const Volume& v = volumes_[i];
    const int64_t want = std::min(count - done, v.base + v.size - position_);
    const int64_t n = v.file.ReadAt(position_ - v.base, out + done, static_cast<std::size_t>(want));
    if (n < 0) return done > 0 ? done : -1;
    if (n == 0) break;
    done += n;
    position_ += n;
  }
  return done;
}

int64_t ZipVolumeStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soFromCurrent) target = position_ + offset;
  if (origin == soFromEnd) {
    if (volumes_.empty()) return -1;
    target = volumes_.back().base + volumes_.back().size + offset;
  }
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace orvix::zip
