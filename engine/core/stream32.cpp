// The stream base and the file-descriptor streams.
#include "engine/core/stream32.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/errors.h"
#include "platform/file_handle.h"
#include "platform/io_loop.h"

namespace orvix {

void RaiseWriteFailure(int error, const std::string& what) {
  if (error == ENOSPC || error == EDQUOT)
    throw EWriteError(kMsgDiskFull, MessageTextOrCode(kMsgDiskFull) + " (" + std::strerror(error) + ")");
  std::string text = "Stream write error";
  if (!what.empty()) text += ": " + what;
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  throw EWriteError(kMsgStreamReadWriteError, text);
}

int64_t TStream32::Seek(int64_t, TSeekOrigin) {
  throw EStreamError(kMsgSeekError, std::string("Seek not implemented in ") + ClassName());
}

int64_t TStream32::GetSize() {
  int64_t position = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream32::SetSize(int64_t) {
  throw EStreamError(kMsgStreamReadWriteError, std::string("SetSize not implemented in ") + ClassName());
}

void TStream32::SetPosition(int64_t position) {
  if (Seek(position, soFromBeginning) != position) throw EStreamError(kMsgSeekError);
}

void TStream32::ReadBuffer(void* buffer, int64_t count) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    int64_t n = Read(p, std::min(count, kMaxTransfer));
    if (n <= 0) throw EReadError(kMsgStreamReadWriteError, "Stream read error");
    p += n;
    count -= n;
  }
}

void TStream32::WriteBuffer(const void* buffer, int64_t count) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    int64_t n = Write(p, std::min(count, kMaxTransfer));
    if (n <= 0) RaiseWriteFailure(n < 0 ? LastError() : 0, "");
    p += n;
    count -= n;
  }
}

int64_t TStream32::CopyFrom(TStream32& source, int64_t count, const TCopyControl& control) {
  if (count <= 0) return 0;
  std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min(count, CopyChunkSize())));
  int64_t done = 0;
  while (done < count && !control.Cancelled()) {
    int64_t want = std::min<int64_t>(count - done, static_cast<int64_t>(chunk.size()));
    // Fill the whole chunk even from a source that trickles, so the destination sees the
    // same chunk sizes whatever the source is.
    int64_t got = 0;
    while (got < want) {
      int64_t n = source.Read(chunk.data() + got, want - got);
      if (n < 0) throw EReadError(kMsgStreamReadWriteError, "Stream read error");
      if (n == 0) break;
      got += n;
    }
    if (got == 0) break;
    WriteBuffer(chunk.data(), got);
    done += got;
    control.Report(got);
    if (got < want) break;
  }
  return done;
}

int64_t TStream32::CopyAllFrom(TStream32& source, const TCopyControl& control) {
  source.SetPosition(0);
  return CopyFrom(source, INT64_MAX, control);
}

int64_t THandleStream32::Read(void* buffer, int64_t count) {
  int64_t n =
      platform::ReadFully(fd_, buffer, static_cast<std::size_t>(std::clamp<int64_t>(count, 0, kMaxTransfer)));
  if (n < 0) SetLastError(errno);
  return n;
}

int64_t THandleStream32::Write(const void* buffer, int64_t count) {
  int64_t n = platform::WriteFully(fd_, buffer,
                                   static_cast<std::size_t>(std::clamp<int64_t>(count, 0, kMaxTransfer)));
  if (n < 0) SetLastError(errno);
  return n;
}

int64_t THandleStream32::Seek(int64_t offset, TSeekOrigin origin) {
  platform::SeekFrom from = origin == soFromBeginning ? platform::SeekFrom::Begin
                            : origin == soFromCurrent ? platform::SeekFrom::Current
                                                      : platform::SeekFrom::End;
  int64_t r = platform::SeekFile(fd_, offset, from);
  if (r < 0) SetLastError(errno);
  return r;
}

int64_t THandleStream32::GetSize() {
  int64_t size = platform::FileSizeOf(fd_);
  return size < 0 ? 0 : size;
}

void THandleStream32::SetSize(int64_t size) {
  if (size < 0 || !platform::TruncateFile(fd_, size)) {
    SetLastError(size < 0 ? EINVAL : errno);
    RaiseWriteFailure(LastError(), "cannot set the file size");
  }
  Seek(size, soFromBeginning);
}

namespace {

platform::FileAccess AccessOf(TFileMode mode) {
  switch (mode) {
    case TFileMode::fmCreate:
      return platform::FileAccess::CreateReadWrite;
    case TFileMode::fmOpenRead:
      return platform::FileAccess::ReadOnly;
    case TFileMode::fmOpenWrite:
      return platform::FileAccess::WriteOnly;
    case TFileMode::fmOpenReadWrite:
      return platform::FileAccess::ReadWrite;
  }
  return platform::FileAccess::ReadOnly;
}

}  // namespace

TFileStream32::TFileStream32(const std::string& path, TFileMode mode) : THandleStream32(-1), path_(path) {
  fd_ = platform::OpenFile(path, AccessOf(mode));
  if (fd_ < 0) SetLastError(errno);
}

TFileStream32::~TFileStream32() {
  if (fd_ >= 0) platform::CloseFile(fd_);
}

void TFileStream32::Sync() {
  if (!platform::SyncFile(fd_)) {
    SetLastError(errno);
    RaiseWriteFailure(LastError(), path_);
  }
}

void TFileStream32::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close reports an error, so it is never retried.
  if (!platform::CloseFile(fd) && errno != EINTR) {
    SetLastError(errno);
    RaiseWriteFailure(LastError(), path_);
  }
}

}  // namespace orvix
