// TZip and TJar: the ZIP writer's steps inside the writers' common run (TCompBase). Old entries
// are kept by copying their bytes as they are; new ones get a local record with the UTF-8 flag
// for names that are not ASCII, the Unix mode (host 3), the extended timestamp (0x5455) and,
// when sizes, offsets or the entry count need them, the standard ZIP64 records of PKWARE's
// application note.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/comp_base.h"
#include "engine/zip/zip_records.h"

namespace orvix::zip {

// The writer's record of one item: its central header, kept plain, and the bytes around it.
class TDeflatePool;

struct TZipItemData final : TWriterItemData {
  CentralHeader central;  // 32-bit fields as the record will be written, before ZIP64 saturation
  std::string name;       // stored name bytes
  std::string extra;      // central extra field without any ZIP64 or 0x0064 block
  std::string comment;
  bool scrambled = false;  // written with header scrambling
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  int64_t local_offset = 0;  // in the new archive
  // Entries of the old archive: where their bytes lie there.
  int64_t old_local_offset = -1;
  int64_t old_span = 0;  // from the local header to the next one or to the directory
};

class TZip : public TCompBase {
 public:
  explicit TZip(const TFormatTable& formats) : TZip(formats, atZip, ".zip") {}
  ~TZip() override;

  // Header scrambling ("PL" signatures): off by default, since other tools cannot read it.
  bool EncryptHeaders() const { return encrypt_headers_; }
  void SetEncryptHeaders(bool on) { encrypt_headers_ = on; }
  // Workers that deflate entries ahead of the writing thread: 0 picks one per core (at most
  // 4), 1 deflates on the caller's thread only. The archive is the same byte for byte.
  int Workers() const { return workers_; }
  void SetWorkers(int n) { workers_ = n; }

  // ---- Comment editing, outside the run ----
  // Reads the archive's directory for editing its comments and gives the number of entries; 0
  // (reported) when there is no archive, it is no single-file ZIP or JAR, it cannot be opened, or
  // its directory cannot be read whole. The archive comment is ArchiveComment (below), which
  // starts as the archive's own.
  int BeginCommentEdit();
  // Entry i's stored name and comment; false when i is outside the directory read.
  bool GetEntryComment(int i, std::string& name, std::string& comment) const;
  void SetEntryComment(int i, std::string comment);
  std::string GetArchiveComment() const { return ArchiveComment() ? *ArchiveComment() : old_comment_; }
  // Writes the directory again with the comments as they are now, when one of them changed: the
  // archive's bytes up to its directory stay as they are, and the result replaces the archive
  // through the same commit as every run. Nothing changed leaves the file untouched. False when
  // no edit was begun, the run was cancelled, the archive changed meanwhile, or writing failed
  // (reported; the archive stays as it was). The edit ends in every case.
  bool EndCommentEdit();

 protected:
  TZip(const TFormatTable& formats, TArcType type, std::string default_ext);

  bool CanUpdate(TArcType detected) const override;
  int64_t LocateFirstEntry(const RandomAccessSource& old) override;
  void ReadOldDirectory(const RandomAccessSource& old, TWriterList& list,
                        const TEntrySelector* drop_selector) override;
  void BeginItems(TWriterList& list) override;
  void EndItems() override;
  bool CompressItem(TWriterItem& item, TStream32& out) override;
  void CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) override;
  void RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) override;
  void WriteDirectory(TWriterList& list, TStream32& out) override;
  void ListArchive(const RandomAccessSource& archive) override;
  std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive) override;
  void ReportWritten(const TWriterList& list) override;

 private:
  struct OldEntry;
  uint32_t EntryDosDate(const TWriterItem& item) const;
  bool StoredByType(const std::string& name) const;
  TDeflateType TypeFor(const TWriterItem& item) const;

  bool encrypt_headers_ = false;
  std::string old_comment_;
  int workers_ = 0;
  std::vector<OldEntry> old_entries_;
  // The directory read by BeginCommentEdit.
  struct CommentEdit {
    TWriterList list;
    int64_t directory_start = 0;
    int64_t size = 0;  // of the archive when the edit began
    int64_t mtime = 0;
    bool modified = false;
  };
  std::unique_ptr<CommentEdit> comment_edit_;
  std::unique_ptr<TDeflatePool> pool_;
  std::unordered_map<const TWriterItem*, std::size_t> pool_keys_;
};

class TJar : public TZip {
 public:
  explicit TJar(const TFormatTable& formats) : TZip(formats, atJar, ".jar") {}
};

std::unique_ptr<TZipCommon> MakeZipWriter(const TFormatTable& formats);

}  // namespace orvix::zip
