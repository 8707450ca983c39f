// The engine's byte streams: 64-bit sizes and positions, reads and writes that say how much they
// moved, and the exact-count helpers that turn a short transfer into the engine's exceptions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvix {

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// Called after each chunk a copy moved, with that chunk's byte count. The owning component
// decreases its bytes-left counter, fires its progress event and lets the GUI pump run there.
using TProgressFn = std::function<void(int64_t bytes)>;

// What a long copy consults between chunks: the component's Cancel flag and its progress hook.
struct TCopyControl {
  const bool* cancel = nullptr;
  TProgressFn progress;

  bool Cancelled() const { return cancel && *cancel; }
  void Report(int64_t bytes) const {
    if (progress) progress(bytes);
  }
};

class TStream32 {
 public:
  // The most one Read or Write call transfers; callers with more loop.
  static constexpr int64_t kMaxTransfer = 0x7FFFFFFF;
  static constexpr int64_t kCopyChunk = 61440;

  TStream32() = default;
  TStream32(const TStream32&) = delete;
  TStream32& operator=(const TStream32&) = delete;
  virtual ~TStream32() = default;

  // Reads up to count bytes; returns the bytes read (0 at the end) or -1 on failure, with the
  // OS error in LastError().
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to count bytes; returns the bytes written or -1 on failure (LastError()).
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Returns the new position, or -1 when the stream cannot go there. Streams that cannot seek
  // at all raise EStreamError naming the class.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin);
  virtual int64_t GetSize();
  virtual void SetSize(int64_t size);

  int64_t GetPosition() { return Seek(0, soFromCurrent); }
  // Raises EStreamError (seek error) when the position cannot be reached.
  void SetPosition(int64_t position);

  // Exactly count bytes or EReadError.
  void ReadBuffer(void* buffer, int64_t count);
  // Exactly count bytes or EWriteError: "Disk full" (25160) when the OS says so.
  void WriteBuffer(const void* buffer, int64_t count);

  // Copies up to count bytes from the source's current position in chunks, stopping early at
  // the source's end or when the control's cancel flag is set. Returns the bytes copied: a
  // result short of count is the caller's error to report.
  virtual int64_t CopyFrom(TStream32& source, int64_t count, const TCopyControl& control = {});
  // Copies the whole source from its beginning.
  int64_t CopyAllFrom(TStream32& source, const TCopyControl& control = {});

  int LastError() const { return last_error_; }
  virtual const char* ClassName() const { return "TStream32"; }

 protected:
  virtual int64_t CopyChunkSize() const { return kCopyChunk; }
  void SetLastError(int error) { last_error_ = error; }

 private:
  int last_error_ = 0;
};

// A stream over an OS file descriptor that someone else owns.
class THandleStream32 : public TStream32 {
 public:
  explicit THandleStream32(int fd) : fd_(fd) {}

  int Handle() const { return fd_; }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  // Truncates or extends the file and leaves the position at the new end.
  void SetSize(int64_t size) override;
  const char* ClassName() const override { return "THandleStream32"; }

 protected:
  int fd_;
};

enum class TFileMode : uint8_t {
  fmCreate,         // create or truncate, read and write
  fmOpenRead,       // existing file, read only
  fmOpenWrite,      // existing file, write only
  fmOpenReadWrite,  // existing file, read and write
};

// A named file, closed when the stream goes. A failed open leaves Handle() == -1 and the OS
// error in LastError(); callers test IsOpen().
class TFileStream32 : public THandleStream32 {
 public:
  TFileStream32(const std::string& path, TFileMode mode);
  ~TFileStream32() override;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& FileName() const { return path_; }
  // Flushes the file's data and size to the device. Raises EWriteError on failure.
  void Sync();
  // Closes now; raises EWriteError when the close reports a failed delayed write.
  void Close();
  const char* ClassName() const override { return "TFileStream32"; }

 private:
  std::string path_;
};

// Raises the write failure matching an OS error: "Disk full" for ENOSPC and EDQUOT, else the
// stream write error.
[[noreturn]] void RaiseWriteFailure(int error, const std::string& what);

}  // namespace orvix
