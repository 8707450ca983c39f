// Temporary archives and their commit over the target.
#include "engine/core/temp_stream.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "platform/file.h"
#include "platform/file_handle.h"
#include "platform/file_replace.h"
#include "platform/io_loop.h"
#include "platform/temp_files.h"

namespace orvix {
namespace {


bool IsDirectory(const std::string& path) {
  auto info = platform::StatPath(path);
  return info && info->is_directory;
}

// Where the new archive goes. A symbolic link as target is resolved, so the link keeps
// pointing at the updated archive instead of being replaced by a plain file.
struct CommitTarget {
  std::string path;
  std::string dir;
  uint32_t mode;
};

CommitTarget ResolveTarget(const std::string& target) {
  CommitTarget t{target, {}, 0};
  auto own = platform::StatPath(target, false);
  if (own && own->is_symlink) {
    if (auto real = platform::RealPath(target)) t.path = *real;
  }
  if (auto info = platform::StatPath(t.path)) {
    if (!info->is_regular)
      throw EFOpenError(kMsgErrorOpeningFile, MessageTextOrCode(kMsgErrorOpeningFile) + ": " + target);
    t.mode = info->mode & 07777;
  } else {
    t.mode = platform::NewFileMode();
  }
  auto slash = t.path.rfind('/');
  t.dir = slash == std::string::npos ? "." : slash == 0 ? "/" : t.path.substr(0, slash);
  return t;
}

[[noreturn]] void RaiseOsWrite(int error, const std::string& path) {
  if (error == ENOSPC || error == EDQUOT) throw EWriteError(kMsgDiskFull);
  throw EWriteError(kMsgWriteError,
                    MessageTextOrCode(kMsgWriteError) + ": " + path + " (" + std::strerror(error) + ")");
}

// Mode bits, data to the device; the file must be complete before it can replace anything.
void SealFile(int fd, uint32_t mode, const std::string& path) {
  if (!platform::SealFile(fd, mode)) RaiseOsWrite(errno, path);
}

void RenameOver(const std::string& from, const CommitTarget& target) {
  if (!platform::RenameFile(from, target.path)) {
    int error = errno;
    throw E_RAISE(kMsgErrorUpdatingArchive, MessageTextOrCode(kMsgErrorUpdatingArchive) + ": " + target.path +
                                                " (" + std::strerror(error) + ")");
  }
}

// Copies source (from its start) into a hidden file beside the target, seals it and renames it
// over the target. Whatever fails before the rename removes the side file.
void CommitByCopy(TStream32& source, const CommitTarget& target, const TCommitEvents& events) {
  std::string side;
  int fd = platform::CreateUniqueFile(target.dir, ".dor", side);
  if (fd < 0)
    throw EFOpenError(kMsgErrorOpeningFile, MessageTextOrCode(kMsgErrorOpeningFile) + ": " + target.dir +
                                                " (" + std::strerror(errno) + ")");
  try {
    source.SetPosition(0);
    std::vector<unsigned char> chunk(TTempStream::kMoveChunk);
    for (;;) {
      int64_t n = source.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
      if (n < 0) throw EReadError(kMsgStreamReadWriteError, "Stream read error");
      if (n == 0) break;
      if (platform::WriteFully(fd, chunk.data(), static_cast<std::size_t>(n)) < 0) RaiseOsWrite(errno, side);
      if (events.progress) events.progress(n);
    }
    SealFile(fd, target.mode, side);
    bool closed = platform::CloseFile(fd);
    fd = -1;
    if (!closed && errno != EINTR) RaiseOsWrite(errno, side);
    RenameOver(side, target);
  } catch (...) {
    if (fd >= 0) platform::CloseFile(fd);
    platform::RemoveFile(side);
    throw;
  }
  // Makes the rename itself durable. The new archive is in place whatever this manages, so a
  // failure here is not reported as a failed commit.
  platform::SyncFolder(target.dir);
}

}  // namespace

// ---- TTempFileStream ----

TTempFileStream::TTempFileStream(std::string target, const std::string& temp_dir)
    : TTempStream(std::move(target)) {
  std::string dir = IsDirectory(temp_dir) ? temp_dir : platform::SystemTempDir();
  fd_ = platform::CreateUniqueFile(dir, "dor", temp_name_);
  if (fd_ < 0)
    throw EFOpenError(kMsgErrorOpeningFile, MessageTextOrCode(kMsgErrorOpeningFile) + ": " + temp_name_ +
                                                " (" + std::strerror(errno) + ")");
  file_ = std::make_unique<THandleStream32>(fd_);
}

TTempFileStream::~TTempFileStream() {
  if (fd_ >= 0) platform::CloseFile(fd_);
  if (!committed_) platform::RemoveFile(temp_name_);
}

int64_t TTempFileStream::Read(void* buffer, int64_t count) {
  if (fd_ < 0) return -1;
  int64_t n = file_->Read(buffer, count);
  if (n < 0) SetLastError(file_->LastError());
  ReportRead(n);
  return n;
}

int64_t TTempFileStream::Write(const void* buffer, int64_t count) {
  if (fd_ < 0) return -1;
  int64_t n = file_->Write(buffer, count);
  if (n < 0) SetLastError(file_->LastError());
  return n;
}

int64_t TTempFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  return fd_ < 0 ? -1 : file_->Seek(offset, origin);
}

int64_t TTempFileStream::GetSize() {
  return fd_ < 0 ? 0 : file_->GetSize();
}

void TTempFileStream::SetSize(int64_t size) {
  if (fd_ < 0) throw EStreamError(kMsgStreamReadWriteError, "Stream closed");
  file_->SetSize(size);
}

void TTempFileStream::Commit(const TCommitEvents& events) {
  if (fd_ < 0) throw EStreamError(kMsgStreamReadWriteError, "Stream closed");
  CommitTarget target = ResolveTarget(target_);
  if (events.on_move_begin) events.on_move_begin(target_, temp_name_);

  // Same filesystem: the temporary file itself becomes the archive.
  SealFile(fd_, target.mode, temp_name_);
  if (platform::RenameFile(temp_name_, target.path)) {
    committed_ = true;
    platform::SyncFolder(target.dir);
    if (events.progress) events.progress(GetSize());
  } else if (errno == EXDEV) {
    CommitByCopy(*file_, target, events);
    committed_ = true;
    platform::RemoveFile(temp_name_);
  } else {
    int error = errno;
    throw E_RAISE(kMsgErrorUpdatingArchive, MessageTextOrCode(kMsgErrorUpdatingArchive) + ": " + target.path +
                                                " (" + std::strerror(error) + ")");
  }
  platform::CloseFile(fd_);
  fd_ = -1;
  if (events.on_move_end) events.on_move_end();
}

// ---- TTempMemStream ----

TTempMemStream::TTempMemStream(std::string target, std::string temp_dir, int64_t spill_threshold)
    : TTempStream(std::move(target)), temp_dir_(std::move(temp_dir)), spill_threshold_(spill_threshold) {}

void TTempMemStream::SpillIfBeyond(int64_t end) {
  if (spill_ || end <= spill_threshold_) return;
  auto file = std::make_unique<TTempFileStream>(target_, temp_dir_);
  int64_t position = memory_.GetPosition();
  file->WriteBuffer(memory_.Memory(), memory_.GetSize());
  file->SetPosition(position);
  spill_ = std::move(file);
  memory_.Clear();
}

int64_t TTempMemStream::Read(void* buffer, int64_t count) {
  int64_t n = Active().Read(buffer, count);
  if (n < 0) SetLastError(Active().LastError());
  ReportRead(n);
  return n;
}

int64_t TTempMemStream::Write(const void* buffer, int64_t count) {
  if (committed_) return -1;
  if (!spill_ && count > 0) SpillIfBeyond(memory_.GetPosition() + count);
  int64_t n = Active().Write(buffer, count);
  if (n < 0) SetLastError(Active().LastError());
  return n;
}

int64_t TTempMemStream::Seek(int64_t offset, TSeekOrigin origin) {
  return Active().Seek(offset, origin);
}

int64_t TTempMemStream::GetSize() {
  return Active().GetSize();
}

void TTempMemStream::SetSize(int64_t size) {
  SpillIfBeyond(size);
  Active().SetSize(size);
}

void TTempMemStream::Commit(const TCommitEvents& events) {
  if (committed_) throw EStreamError(kMsgStreamReadWriteError, "Stream closed");
  if (spill_) {
    spill_->Commit(events);
  } else {
    CommitTarget target = ResolveTarget(target_);
    if (events.on_move_begin) events.on_move_begin(target_, std::string());
    CommitByCopy(memory_, target, events);
    memory_.Clear();
    if (events.on_move_end) events.on_move_end();
  }
  committed_ = true;
}

}  // namespace orvix
