// TCompBase: the run every writer shares. It names the archive, checks that it may be written,
// reads the old directory through the writer, scans the disk, decides per file and per old
// entry what happens, runs the item actions into a temporary archive, commits that archive
// over the target, and only then deletes (or trashes) moved sources.
//
// Nothing touches the target before the commit: a failure, a Cancel or a killed process at any
// earlier point leaves the old archive exactly as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component_base.h"
#include "engine/core/entry_info.h"
#include "engine/core/header_walk.h"
#include "engine/core/mask.h"
#include "engine/core/random_access.h"
#include "engine/core/stream32.h"
#include "engine/core/writer_list.h"

namespace orvix {

struct TFileObject;

// An entry of the committed archive as the writer reads it back: what a moved source is
// checked against before it is deleted.
struct TWrittenEntry {
  std::string name;
  int64_t size = 0;
  uint32_t crc = 0;
};

class TCompBase : public TZipCommon {
 public:
  // A writer of no format: every run is refused with 25244. Formats pass their type and
  // default extension.
  explicit TCompBase(const TFormatTable& formats) : TCompBase(formats, atNA, "") {}
  TCompBase(const TFormatTable& formats, TArcType type, std::string default_ext);

  // "/" separators as given; a name without an extension gets DefaultExt. OffsetStart
  // becomes -1 and Cancel is cleared. Nothing is detected until a run needs it.
  void SetArchiveFile(const std::string& path) override;
  // ".ext" cut to 4 characters and lower-cased; "" or "." restores the writer's own. The
  // archive name follows: one without an extension gets it, one ending in the old default
  // gets the new one.
  void SetDefaultExt(std::string ext);
  // The explorer base folder for sdExplorer_UserDefineDefaultDir.
  const std::string& DefaultDir() const { return default_dir_; }
  void SetDefaultDir(std::string dir) { default_dir_ = std::move(dir); }

  // The archive comment the run writes, for formats that carry one; without it an existing
  // archive's comment is kept.
  const std::optional<std::string>& ArchiveComment() const { return archive_comment_; }
  void SetArchiveComment(std::string comment) { archive_comment_ = std::move(comment); }
  // Back to keeping the archive's own comment.
  void ClearArchiveComment() { archive_comment_.reset(); }

  // Stored names taken exactly as they are (the rows a person picked). When not empty, a
  // swDelete run drops these entries alone; FileSpec does not select.
  const std::vector<std::string>& SelectNames() const { return select_names_; }
  void SetSelectNames(std::vector<std::string> names) { select_names_ = std::move(names); }

  // A new archive in place of an existing file the user chose as the target: the file is not
  // read as an old archive, and only the commit replaces it, so a failed or cancelled run
  // leaves it as it was.
  bool ReplaceExisting() const { return replace_existing_; }
  void SetReplaceExisting(bool on) { replace_existing_ = on; }

  // The run: the number of items compressed (for swDelete: dropped); 0 when the run was
  // refused, failed or cancelled.
  int Compress();

  int CompressedCount() const { return compressed_; }
  int DroppedCount() const { return dropped_; }
  // Items that could not be stored (unreadable, changed while read); the run went on.
  int FailedCount() const { return failed_; }
  // Moved sources that were kept because they could not be deleted or checked.
  int KeptSourceCount() const { return kept_sources_; }
  // Inside OnRead after a write: the entry just reported, as the directory reader shows one.
  const TEntryInfo& WrittenEntry() const { return written_entry_; }

 protected:
  // ---- What each writer implements ----
  // The defaults refuse the operation: E_RAISE 25244 ("Invalid or unsupported archive type for
  // this operation").
  // Whether an existing archive detected as this type can be updated.
  virtual bool CanUpdate(TArcType /*detected*/) const { return false; }
  // Where the old archive's first entry starts; the bytes before it are kept unchanged.
  // Throws EEngineError (25259) when the archive cannot be read whole.
  virtual int64_t LocateFirstEntry(const RandomAccessSource& old);
  // Appends the old entries (state keep; drop where drop_selector selects them).
  virtual void ReadOldDirectory(const RandomAccessSource& old, TWriterList& list,
                                const TEntrySelector* drop_selector);
  // Before the item actions: a writer may start work on the compress items here.
  virtual void BeginItems(TWriterList& /*list*/) {}
  // After the run, however it ended: work started in BeginItems stops.
  virtual void EndItems() {}
  // Writes one compress item at the end of out. False when it failed for a reason already
  // reported (the item is dropped); Cancel throws. On success the item's data is the new
  // entry's, and written/written_size/written_crc are set.
  virtual bool CompressItem(TWriterItem& item, TStream32& out);
  virtual void CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out);
  virtual void RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out);
  // The directory and end records of every item not dropped (none: an empty archive).
  virtual void WriteDirectory(TWriterList& list, TStream32& out);
  // The swRead listing: OnRead for each entry.
  virtual void ListArchive(const RandomAccessSource& archive);
  // The entries of the archive just committed.
  virtual std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive);
  // After a commit (not for swDelete, and only with OnRead): OnRead for each item compressed in
  // this run, with WrittenEntry describing it. Writers that keep nothing to describe do nothing.
  virtual void ReportWritten(const TWriterList& /*list*/) {}
  TEntryInfo& WrittenEntryToFill() { return written_entry_; }

  // ---- For the writers ----
  // Lowers the run's bytes-left counter and fires progress; Cancel is seen by the caller.
  void ItemProgress(int64_t bytes) { DoProgress(bytes); }
  bool Cancelled() const { return Cancel(); }
  // Throws ECancelled when Cancel is set.
  void CheckCancel() const;
  // Carries count bytes of the old archive, from position from, to the end of out (the
  // unchanged bytes of a kept or renamed entry), with progress and cancelling between pieces.
  void CopyKeptBytes(const RandomAccessSource& old, int64_t from, int64_t count, TStream32& out);
  // Refuses to update an archive whose old entries cannot all be read, since the entries behind
  // the damage would be lost: "header not found", with the advice to repair the archive first.
  [[noreturn]] static void RefuseDamagedArchive();
  // Reads every header of the old archive from pos on, before anything is written, for the
  // families whose headers follow one another: read(old, pos, header) gives the family's kOk,
  // kEnd or kBad, and header.NextPosition() where the next one starts. A bad header refuses the
  // update unless only zeros (padding) follow it.
  template <typename Header, typename Read>
  std::vector<Header> ReadEveryOldHeader(const RandomAccessSource& old, int64_t pos, Read read) {
    using Result = std::invoke_result_t<Read&, const RandomAccessSource&, int64_t, Header&>;
    std::vector<Header> headers;
    Header h;
    Result r;
    while ((r = read(old, pos, h)) == Result::kOk) {
      CheckCancel();
      headers.push_back(h);
      pos = h.NextPosition();
    }
    if (r == Result::kBad && !OnlyZerosFrom(old, pos)) RefuseDamagedArchive();
    return headers;
  }
  // The run's newest file date, for daMaxFileDate.
  uint32_t NewestDosDate() const { return newest_dos_date_; }

 private:
  struct RunContext;
  void RunBody(RunContext& run);
  void CopyPreamble(RunContext& run, int64_t length);
  bool CheckWritable(bool& exists);
  void ScanAndMatch(RunContext& run);
  void MatchFile(RunContext& run, TWriterItem item);
  void AddFile(RunContext& run, TWriterItem item);
  void DuplicateRule(RunContext& run, int old_index, TWriterItem item);
  void RunItemActions(RunContext& run);
  void CompressOne(RunContext& run, std::size_t index);
  void RestoreReplaced(RunContext& run, std::size_t index);
  void ProcessMoveQueue(RunContext& run);
  std::string StoredName(const TWriterItem& item) const;

  TArcType own_type_;
  std::string own_default_ext_;
  std::string default_dir_;
  std::vector<std::string> select_names_;
  std::string explorer_dir_;
  std::optional<std::string> archive_comment_;
  TEntryInfo written_entry_;
  uint32_t newest_dos_date_ = 0;
  bool changed_ = false;
  int compressed_ = 0;
  int dropped_ = 0;
  int failed_ = 0;
  int kept_sources_ = 0;
  bool replace_existing_ = false;
};

}  // namespace orvix
