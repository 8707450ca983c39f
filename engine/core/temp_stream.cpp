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
#include "platform/pending_file.h"
#include "platform/temp_files.h"

namespace orvix {
namespace {

// Temporary archives in the temporary folder, and the hidden side files a commit by copy
// makes beside the target.
constexpr std::string_view kTempFilePrefix = "dor";
constexpr std::string_view kSideFilePrefix = ".dor";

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

// A write or flush of the new archive failed. The message names the archive the commit was
// for: the file being written may have no name of its own.
[[noreturn]] void RaiseOsWrite(int error, const CommitTarget& target) {
  int code = error == ENOSPC || error == EDQUOT ? kMsgDiskFull : kMsgWriteError;
  throw EWriteError(code, MessageTextOrCode(code) + ": " + target.path + " (" + std::strerror(error) + ")");
}

[[noreturn]] void RaiseUpdateFailure(int error, const CommitTarget& target) {
  throw E_RAISE(kMsgErrorUpdatingArchive, MessageTextOrCode(kMsgErrorUpdatingArchive) + ": " + target.path +
                                              " (" + std::strerror(error) + ")");
}

// Mode bits, data to the device; the file must be complete before it can replace anything.
void SealFile(int fd, const CommitTarget& target) {
  if (!platform::SealFile(fd, target.mode)) RaiseOsWrite(errno, target);
}

// Copies source (from its start) into a side file beside the target, seals it and renames it
// over the target. The side file is unnamed until just before the rename where the file system
// allows; whatever fails before the rename removes it.
void CommitByCopy(TStream32& source, const CommitTarget& target, const TCommitEvents& events) {
  platform::RemoveAbandonedFiles(target.dir, kSideFilePrefix);
  platform::PendingFile side;
  if (!platform::CreatePendingFile(target.dir, kSideFilePrefix, side))
    throw EFOpenError(kMsgErrorOpeningFile, MessageTextOrCode(kMsgErrorOpeningFile) + ": " + target.dir +
                                                " (" + std::strerror(errno) + ")");
  try {
    source.SetPosition(0);
    std::vector<unsigned char> chunk(TTempStream::kMoveChunk);
    for (;;) {
      int64_t n = source.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
      if (n < 0) throw EReadError(kMsgStreamReadWriteError, "Stream read error");
      if (n == 0) break;
      if (platform::WriteFully(side.fd, chunk.data(), static_cast<std::size_t>(n)) < 0)
        RaiseOsWrite(errno, target);
      if (events.progress) events.progress(n);
    }
    SealFile(side.fd, target);
    if (!platform::NamePendingFile(side)) RaiseUpdateFailure(errno, target);
    bool closed = platform::CloseFile(side.fd);
    side.fd = -1;
    if (!closed && errno != EINTR) RaiseOsWrite(errno, target);
    if (!platform::RenameFile(side.path, target.path)) RaiseUpdateFailure(errno, target);
  } catch (...) {
    if (side.fd >= 0) platform::CloseFile(side.fd);
    if (side.named) platform::RemoveFile(side.path);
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
  platform::RemoveAbandonedFiles(dir, kTempFilePrefix);
  if (!platform::CreatePendingFile(dir, kTempFilePrefix, file_))
    throw EFOpenError(kMsgErrorOpeningFile, MessageTextOrCode(kMsgErrorOpeningFile) + ": " + file_.path +
                                                " (" + std::strerror(errno) + ")");
  stream_ = std::make_unique<THandleStream32>(file_.fd);
}

TTempFileStream::~TTempFileStream() {
  if (file_.fd >= 0) platform::CloseFile(file_.fd);
  if (file_.named && !committed_) platform::RemoveFile(file_.path);
}

int64_t TTempFileStream::Read(void* buffer, int64_t count) {
  if (file_.fd < 0) return -1;
  int64_t n = stream_->Read(buffer, count);
  if (n < 0) SetLastError(stream_->LastError());
  ReportRead(n);
  return n;
}

int64_t TTempFileStream::Write(const void* buffer, int64_t count) {
  if (file_.fd < 0) return -1;
  int64_t n = stream_->Write(buffer, count);
  if (n < 0) SetLastError(stream_->LastError());
  return n;
}

int64_t TTempFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  return file_.fd < 0 ? -1 : stream_->Seek(offset, origin);
}

int64_t TTempFileStream::GetSize() {
  return file_.fd < 0 ? 0 : stream_->GetSize();
}

void TTempFileStream::SetSize(int64_t size) {
  if (file_.fd < 0) throw EStreamError(kMsgStreamReadWriteError, "Stream closed");
  stream_->SetSize(size);
}

void TTempFileStream::Commit(const TCommitEvents& events) {
  if (file_.fd < 0) throw EStreamError(kMsgStreamReadWriteError, "Stream closed");
  CommitTarget target = ResolveTarget(target_);
  if (events.on_move_begin) events.on_move_begin(target_, file_.path);

  // Same filesystem: the temporary file itself becomes the archive. An unnamed one gets its
  // name only now, so a kill before this point leaves nothing behind.
  SealFile(file_.fd, target);
  bool named = platform::NamePendingFile(file_);
  if (named && platform::RenameFile(file_.path, target.path)) {
    committed_ = true;
    platform::SyncFolder(target.dir);
    if (events.progress) events.progress(GetSize());
  } else if (!named || errno == EXDEV) {
    // Another filesystem (or a folder that takes no new name): copy beside the target. The
    // temporary file loses its name first, so a kill during the copy leaves nothing here.
    if (file_.named && platform::RemoveFile(file_.path)) file_.named = false;
    CommitByCopy(*stream_, target, events);
    committed_ = true;
  } else {
    RaiseUpdateFailure(errno, target);
  }
  platform::CloseFile(file_.fd);
  file_.fd = -1;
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
