// The temporary archive: where a writer builds the new archive before it replaces the old one.
//
// The replacement is the moment a user's archive can be lost, so it happens only in Commit,
// which the writer calls after its run succeeded, never in a destructor:
//   1. the new bytes sit in a file in the target's folder (the temporary file itself when
//      TempDir is on the same filesystem, else a hidden ".dor" copy made beside the target);
//   2. that file gets the old archive's permission bits and is flushed with fsync;
//   3. rename() puts it over the target in one step, then the folder itself is flushed.
// If the process dies at any point the target is either the old archive, byte for byte, or the
// complete new one. A commit that fails removes what it made and leaves the old archive alone;
// a temporary stream that is destroyed without a commit removes its temporary file.
//
// Temporary files are pending files (platform/pending_file.h): where the filesystem allows they
// have no name until the moment before the rename, so a process killed while it builds or
// copies the archive leaves nothing behind. Elsewhere they are named "dor<pid>_XXXXXX" in the
// temporary folder and ".dor<pid>_XXXXXX" beside the target, and the next writer removes those
// whose process is gone: a temporary stream cleans its temporary folder when it is made, a
// commit by copy cleans the target's folder before it makes its side file.
#pragma once

#include <memory>
#include <string>

#include "engine/core/memory_stream32.h"
#include "engine/core/stream32.h"
#include "platform/pending_file.h"

namespace orvix {

// The commit's progress: OnTmpFileMoveBegin (target, temporary file name or empty), bytes
// moved per chunk, OnTmpFileMoveEnd. A commit cannot be cancelled, so there is no cancel flag.
struct TCommitEvents {
  std::function<void(const std::string& archive, const std::string& temp_file_name)> on_move_begin;
  TProgressFn progress;
  std::function<void()> on_move_end;
};

class TTempStream : public TStream32 {
 public:
  static constexpr int64_t kMoveChunk = 100000;

  explicit TTempStream(std::string target) : target_(std::move(target)) {}

  const std::string& TargetName() const { return target_; }
  bool Committed() const { return committed_; }
  // Reads (a writer copying entries back out of the new archive) report here: the owner's
  // OnTmpFileProgress.
  void SetReadProgress(TProgressFn progress) { read_progress_ = std::move(progress); }

  // Replaces the target with the content, as described above. Raises EFOpenError (25235)
  // when the new file cannot be made, EWriteError (25160 "Disk full" or 25136) when it cannot
  // be written or flushed, E_RAISE (25350) when the rename fails; each message names the
  // archive. Afterwards the stream is closed.
  virtual void Commit(const TCommitEvents& events = {}) = 0;

 protected:
  void ReportRead(int64_t bytes) {
    if (bytes > 0 && read_progress_) read_progress_(bytes);
  }

  std::string target_;
  bool committed_ = false;
  TProgressFn read_progress_;
};

// The new archive in a pending "dor" file in TempDir (the system temporary folder when TempDir
// is empty or missing).
class TTempFileStream : public TTempStream {
 public:
  // Raises EFOpenError when no temporary file can be created.
  TTempFileStream(std::string target, const std::string& temp_dir);
  ~TTempFileStream() override;

  // The temporary file's name; an unnamed file gets it only during the commit.
  const std::string& TempFileName() const { return file_.path; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  void SetSize(int64_t size) override;
  void Commit(const TCommitEvents& events = {}) override;
  const char* ClassName() const override { return "TTempFileStream"; }

 private:
  platform::PendingFile file_;
  std::unique_ptr<THandleStream32> stream_;
};

// The new archive in memory; past spill_threshold bytes it moves into a TTempFileStream in
// TempDir and carries on there, so a large archive never holds the whole of it in memory.
class TTempMemStream : public TTempStream {
 public:
  static constexpr int64_t kDefaultSpillThreshold = int64_t{256} << 20;

  TTempMemStream(std::string target, std::string temp_dir, int64_t spill_threshold = kDefaultSpillThreshold);

  bool Spilled() const { return spill_ != nullptr; }
  // The spill file's name, empty while the archive is in memory.
  std::string TempFileName() const { return spill_ ? spill_->TempFileName() : std::string(); }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  void SetSize(int64_t size) override;
  void Commit(const TCommitEvents& events = {}) override;
  const char* ClassName() const override { return "TTempMemStream"; }

 private:
  TStream32& Active() { return spill_ ? static_cast<TStream32&>(*spill_) : memory_; }
  void SpillIfBeyond(int64_t end);

  std::string temp_dir_;
  int64_t spill_threshold_;
  TMemoryStream32 memory_;
  std::unique_ptr<TTempFileStream> spill_;
};

}  // namespace orvix
