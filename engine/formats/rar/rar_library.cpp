#include "engine/formats/rar/rar_library.h"

#include <cerrno>
#include <cstdio>

#include "engine/core/messages.h"

namespace orvix::rar {
namespace {

using Volume = RarLibrary::Volume;

constexpr std::size_t kReadBlock = 65536;

Volume& VolumeOf(void* client_data) {
  return *static_cast<Volume*>(client_data);
}

int OpenVolume(archive* a, void* client_data) {
  Volume& v = VolumeOf(client_data);
  int error = 0;
  v.file = platform::File::OpenRead(v.path, &error);
  v.size = v.file.IsOpen() ? v.file.Size() : -1;
  if (v.size < v.start) {
    archive_set_error(a, error ? error : EIO, "cannot open %s", v.path.c_str());
    return ARCHIVE_FATAL;
  }
  v.position = v.start;
  v.buffer.resize(kReadBlock);
  return ARCHIVE_OK;
}

la_ssize_t ReadVolume(archive* a, void* client_data, const void** buffer) {
  Volume& v = VolumeOf(client_data);
  const int64_t n = v.file.ReadAt(v.position, v.buffer.data(), v.buffer.size());
  if (n < 0) {
    archive_set_error(a, EIO, "cannot read %s", v.path.c_str());
    return -1;
  }
  v.position += n;
  *buffer = v.buffer.data();
  return static_cast<la_ssize_t>(n);
}

la_int64_t SkipVolume(archive*, void* client_data, la_int64_t request) {
  Volume& v = VolumeOf(client_data);
  const int64_t left = v.size - v.position;
  const int64_t n = request < left ? request : left;
  if (n <= 0) return 0;
  v.position += n;
  return n;
}

// Offsets are counted from where the archive starts in the volume.
la_int64_t SeekVolume(archive*, void* client_data, la_int64_t offset, int whence) {
  Volume& v = VolumeOf(client_data);
  int64_t to = 0;
  switch (whence) {
    case SEEK_SET:
      to = v.start + offset;
      break;
    case SEEK_CUR:
      to = v.position + offset;
      break;
    case SEEK_END:
      to = v.size + offset;
      break;
    default:
      return ARCHIVE_FATAL;
  }
  if (to < v.start || to > v.size) return ARCHIVE_FATAL;
  v.position = to;
  return v.position - v.start;
}

int CloseVolume(archive*, void* client_data) {
  Volume& v = VolumeOf(client_data);
  v.file = platform::File();
  v.buffer.clear();
  v.buffer.shrink_to_fit();
  return ARCHIVE_OK;
}

int SwitchVolume(archive* a, void* from, void* to) {
  if (from) CloseVolume(a, from);
  return to ? OpenVolume(a, to) : ARCHIVE_OK;
}

}  // namespace

RarLibrary::RarLibrary(const std::vector<std::string>& volumes, int64_t first_start) : archive_(archive_read_new()) {
  if (!archive_ || volumes.empty()) return;
  archive_read_support_format_rar(archive_);
  archive_read_support_format_rar5(archive_);
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    auto v = std::make_unique<Volume>();
    v->path = volumes[i];
    v->start = i == 0 ? first_start : 0;
    volumes_.push_back(std::move(v));
  }
  archive_read_set_open_callback(archive_, OpenVolume);
  archive_read_set_read_callback(archive_, ReadVolume);
  archive_read_set_skip_callback(archive_, SkipVolume);
  archive_read_set_seek_callback(archive_, SeekVolume);
  archive_read_set_close_callback(archive_, CloseVolume);
  archive_read_set_switch_callback(archive_, SwitchVolume);
  archive_read_set_callback_data(archive_, volumes_[0].get());
  for (std::size_t i = 1; i < volumes_.size(); ++i) archive_read_append_callback_data(archive_, volumes_[i].get());
  open_ = archive_read_open1(archive_) == ARCHIVE_OK;
  fatal_ = !open_;
}

RarLibrary::~RarLibrary() {
  if (archive_) archive_read_free(archive_);
}

int RarLibrary::NextHeader(archive_entry*& entry) {
  if (!open_ || fatal_) return ARCHIVE_FATAL;
  const int status = archive_read_next_header(archive_, &entry);
  if (status == ARCHIVE_FATAL) fatal_ = true;
  return status;
}

int64_t RarLibrary::ReadData(void* buffer, int64_t count) {
  if (!open_ || fatal_) return ARCHIVE_FATAL;
  const la_ssize_t n = archive_read_data(archive_, buffer, static_cast<std::size_t>(count));
  if (n == ARCHIVE_FATAL) fatal_ = true;
  return n;
}

std::string RarLibrary::ErrorText() const {
  const char* text = archive_ ? archive_error_string(archive_) : nullptr;
  return text ? text : "";
}

bool RarLibrary::IsRar5() const {
  return archive_ && archive_format(archive_) == ARCHIVE_FORMAT_RAR_V5;
}

int RarLibraryErrorCode(int status) {
  switch (status) {
    case ARCHIVE_EOF:
      return kMsgUnexpectedEndOfFile;
    case ARCHIVE_RETRY:
    case ARCHIVE_WARN:
    case ARCHIVE_FAILED:
    case ARCHIVE_FATAL:
    default:
      return kMsgDecompressionError;
  }
}

}  // namespace orvix::rar
