// TUnBase: the run every extractor shares. A format supplies ExtractBody (find the entries,
// describe each as a TExtractItem and decode it through a TItemData); the run does the rest:
// selection, output paths inside the extraction folder, the begin step with the overwrite
// questions, the password tries, the output with its date and mode, the CRC check and OnEnd,
// progress, and the counts of entries done, failed and skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component_base.h"
#include "engine/core/extract_item.h"
#include "engine/core/mask.h"
#include "engine/core/select_names.h"
#include "platform/extract_folder.h"

namespace orvix {

class TStream32;

// Where extracted bytes go.
enum TExtractOutput : uint8_t {
  eoDisk,          // each entry to its file below ExtractDir
  eoCallerStream,  // every entry, one after the other, to a stream the caller gives
  eoOwnStream,     // to the component's own memory stream
  eoNone,          // nowhere: a test run that only checks the CRCs
};

// Told to the caller's stream before each entry's bytes.
struct TStreamEntryRecord {
  std::string name;
  int64_t unpacked_size = 0;
  int64_t position = 0;  // of the stream, where the entry's bytes begin
};
using TOnStreamEntry = std::function<void(const TStreamEntryRecord& record)>;

enum class TItemResult : uint8_t { kDone, kFailed, kSkipped };

class TUnBase : public TZipCommon {
 public:
  explicit TUnBase(const TFormatTable& formats);
  ~TUnBase() override;

  // The run, to files below ExtractDir. Returns the processed count.
  int Extract();
  // The same run with another output.
  int ExtractTo(TExtractOutput output);
  // The caller's stream for eoCallerStream (not owned) and what it is told per entry.
  void SetOutputStream(TStream32* stream) { caller_stream_ = stream; }
  TOnStreamEntry OnStreamEntry;
  // The component's own stream after an eoOwnStream run.
  TStream32* OwnStream() { return own_stream_.get(); }

  // The entries the last run extracted and verified, those that failed (CRC, password, bad
  // data, unsupported method, a file that could not be written) and those left out (refused
  // by the begin step, the overwrite rules or an unsafe name).
  int DoneCount() const { return done_; }
  int FailedCount() const { return failed_; }
  int SkippedCount() const { return skipped_; }
  // Whether a password check of this run failed: later encrypted entries are skipped.
  bool PasswordFailed() const { return password_failed_; }

  // A target exists: the handler may give another name or change the mode for this entry.
  TUnBase_OnFileExists OnFileExists;

  // Stored names taken exactly as they are (the rows a person picked). When not empty, the run
  // extracts these entries alone, and FileSpec, ExcludeSpec and RecurseDirs do not select.
  const std::vector<std::string>& SelectNames() const { return select_names_; }
  void SetSelectNames(std::vector<std::string> names) { select_names_ = std::move(names); }

  // The entry in hand, for the questions asked about it: its unpacked size (-1 when its
  // headers do not say) and its own date in seconds since 1970 UTC (0 when it has none).
  int64_t EntrySize() const { return entry_size_; }
  int64_t EntryDate() const { return entry_date_; }

  // Spanned disks: where the disk a disk question asks for is, when it is not in the archive's
  // own drive: a folder holding a file of the archive's name, or that file. A disk handler sets
  // it; empty (the default, and at the start of every run) means the archive's own path.
  const std::string& DiskPath() const { return disk_path_; }
  void SetDiskPath(std::string path) { disk_path_ = std::move(path); }

 protected:
  // The format's part of the run; the archive file is known to exist when it is called.
  virtual void ExtractBody();

  // ---- Steps for the body ----
  bool Selected(const std::string& name);
  // Counts an entry's date for daMaxFileDate (call while collecting, before extracting).
  void NoteEntryDate(uint32_t dos_date_time);
  // Extracts one entry from beginning to end and says how it went. A full disk, a cancel or
  // a refused volume raise and end the run.
  TItemResult ExtractItem(const TExtractItem& item, TItemData& data);
  // Takes an entry that is not extracted off the progress total.
  void SkipEntry(int64_t bytes);
  // Reports code for the entry and counts it as failed (a header that cannot be read).
  void FailEntry(const std::string& name, int code, const std::string& extended = {});
  TExtractOutput Output() const { return output_; }

 private:
  struct PendingLink {
    std::string rel;
    std::string target;
    std::string name;
  };
  struct FolderTime {
    std::string rel;
    int64_t mtime;
  };

  void RunBody();
  void ResetRun();
  // The relative path of an entry below the extraction folder; nullopt when the name is
  // refused (reported with 25245).
  std::optional<std::string> RelativeOutputPath(const TExtractItem& item);
  bool BeginEntry(const TExtractItem& item, std::string& rel);
  bool CheckPassword(const TExtractItem& item, TItemData& data);
  // Reads the entry's bytes into the output (a file, a link's target, a stream or nowhere)
  // and into crc (null when the data sums them itself); false when the data or the output
  // failed (reported here).
  bool CopyData(const TExtractItem& item, TItemData& data, platform::PendingOutput* file,
                std::string* link_target, TCrcAccumulator* crc);
  // OnEnd with the result. Without a handler a CRC mismatch is reported with 25151; other
  // failures were reported where they happened.
  void EndEntry(const std::string& shown, bool passed, bool crc_mismatch);
  int64_t EntryMtime(const TExtractItem& item) const;
  std::optional<uint32_t> EntryMode(const TExtractItem& item) const;
  void FinishLinksAndFolders();
  [[noreturn]] void StopForFullDisk(const std::string& path, int error);

  TExtractOutput output_ = eoDisk;
  TStream32* caller_stream_ = nullptr;
  std::unique_ptr<TStream32> own_stream_;
  std::string extract_root_;  // absolute, ends in "/"
  platform::ExtractFolder folder_;
  std::optional<TEntrySelector> selector_;
  std::vector<std::string> select_names_;
  TSelectNames exact_;
  int64_t entry_size_ = -1;
  int64_t entry_date_ = 0;
  std::vector<PendingLink> links_;
  std::vector<FolderTime> folder_times_;
  uint32_t newest_dos_date_ = 0;
  bool password_failed_ = false;
  std::string disk_path_;
  int done_ = 0;
  int failed_ = 0;
  int skipped_ = 0;
};

}  // namespace orvix
