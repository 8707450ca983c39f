// TBlakHole: the BlakHole writer's steps inside the writers' common run (TCompBase). New entries
// are stored, deflated (zlib, as the ZIP writer drives it) or "fused" (the LZH encoder with a
// 16 KiB dictionary), optionally under the traditional ZIP encryption; compressed data that is
// not smaller than the file is replaced by the stored file. Kept entries are copied byte for
// byte; renamed ones get the new name with the two length fields adjusted. There is no
// directory and no end record.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/comp_base.h"
#include "engine/formats/blakhole/blakhole_headers.h"

namespace orvix::blakhole {

struct TBhItemData final : TWriterItemData {
  BhHeader header;  // the old archive's (kept entries) or the one just written
};

class TBlakHole : public TCompBase {
 public:
  explicit TBlakHole(const TFormatTable& formats);

 protected:
  bool CanUpdate(TArcType detected) const override;
  int64_t LocateFirstEntry(const RandomAccessSource& old) override;
  void ReadOldDirectory(const RandomAccessSource& old, TWriterList& list,
                        const TEntrySelector* drop_selector) override;
  void BeginItems(TWriterList& list) override;
  bool CompressItem(TWriterItem& item, TStream32& out) override;
  void CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) override;
  void RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) override;
  void WriteDirectory(TWriterList& list, TStream32& out) override;
  void ListArchive(const RandomAccessSource& archive) override;
  std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive) override;
  void ReportWritten(const TWriterList& list) override;

 private:
  uint32_t EntryDosDate(const TWriterItem& item) const;
  // The file's data after its header (completed in place); false when it failed, reported.
  bool WriteFileData(TWriterItem& item, TStream32& out, BhHeader& header);

  std::vector<BhHeader> old_headers_;
};

std::unique_ptr<TZipCommon> MakeBlakHoleWriter(const TFormatTable& formats);

}  // namespace orvix::blakhole
