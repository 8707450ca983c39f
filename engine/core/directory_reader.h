// TZezAV: the directory reader. Lists the entries of an archive of any type without extracting
// anything: for each selected entry it fills the current-entry properties and fires OnRead, and
// at the end OnTotals with the sums.
#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "engine/core/component_base.h"
#include "engine/core/entry_info.h"
#include "engine/core/mask.h"

namespace orvix {

class TZezAV : public TZipCommon {
 public:
  explicit TZezAV(const TFormatTable& formats);

  // The run. False when an exception ended it (no archive, no OnRead handler); true otherwise,
  // also when the archive could not be opened or a volume request was refused.
  bool Activate();
  // Names of the selected entries, without firing any of the application's events.
  bool GetFileList(std::vector<std::string>& names);
  // Whether the archive holds an entry selected by name (as a FileSpec of one entry).
  bool FileInArchive(const std::string& name);

  // The current entry.
  const TEntryInfo& Entry() const { return entry_; }
  const std::string& EntryName() const { return entry_.name; }
  TDateTime EntryDate() const { return entry_.date; }
  int64_t EntryPackedSize() const { return entry_.packed_size; }
  int64_t EntryUnpackedSize() const { return entry_.unpacked_size; }
  uint32_t EntryCRC() const { return entry_.crc; }
  bool EntryEncrypted() const { return entry_.encrypted; }
  uint16_t EntryMethod() const { return entry_.method; }
  const std::string& EntryMethodName() const { return entry_.method_name; }
  uint8_t EntryRatio() const { return entry_.ratio; }
  uint32_t EntryExternalAttr() const { return entry_.external_attr; }
  uint16_t EntryInternalAttr() const { return entry_.internal_attr; }
  uint16_t EntryVersionMadeBy() const { return entry_.version_made_by; }
  uint16_t EntryVersionNeeded() const { return entry_.version_needed; }
  const std::string& EntryComment() const { return entry_.comment; }
  const std::string& EntryVolumeName() const { return entry_.volume_name; }

  // Sizes and count of the last run's reported entries.
  int64_t TotalUnpacked() const { return total_unpacked_; }
  int64_t TotalPacked() const { return total_packed_; }
  int EntryCount() const { return entry_count_; }
  // The archive comment the last run read, as stored; empty when the type keeps none.
  const std::string& ArchiveComment() const { return archive_comment_; }

 private:
  enum class Mode { kNormal, kNameList, kExists };

  bool RunInMode(Mode mode, std::vector<std::string>* names);
  void ListArchive();

  // Reports the entry in entry_ (already selected); offset is its header's position.
  void ReportEntry(int64_t offset);
  friend class ReaderListRun;

  TEntryInfo entry_;
  std::optional<TEntrySelector> selector_;
  Mode mode_ = Mode::kNormal;
  std::vector<std::string>* names_ = nullptr;
  int64_t total_unpacked_ = 0;
  int64_t total_packed_ = 0;
  int entry_count_ = 0;
  std::string archive_comment_;
};

// Ratio of two sizes as the lists show it: 0 unless the unpacked size is above 0 and the packed
// one below it; otherwise (unpacked - packed) * 100 / unpacked, a half going to the even side.
uint8_t Ratio(int64_t unpacked, int64_t packed);

}  // namespace orvix
