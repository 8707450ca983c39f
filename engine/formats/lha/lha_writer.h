// TLha: the LHA writer's steps inside the writers' common run (TCompBase). New entries get a
// level-2 header (lha_header_writer.h) and -lh5- or -lh6- data, or are stored (-lh0-) when
// asked, when their extension is in StoreFilesOfType, when empty, and whenever compressing
// does not make them smaller. Kept entries are copied as they are; renamed ones get their
// header rewritten at its own level. The archive ends with the 0 byte of the end mark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/comp_base.h"
#include "engine/formats/lha/lha_headers.h"

namespace orvix::lha {

struct TLhaItemData final : TWriterItemData {
  LhaHeader header;  // the old archive's header (kept entries)
};

class TLha : public TCompBase {
 public:
  explicit TLha(const TFormatTable& formats);

 protected:
  bool CanUpdate(TArcType detected) const override;
  int64_t LocateFirstEntry(const RandomAccessSource& old) override;
  void ReadOldDirectory(const RandomAccessSource& old, TWriterList& list,
                        const TEntrySelector* drop_selector) override;
  bool CompressItem(TWriterItem& item, TStream32& out) override;
  void CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) override;
  void RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) override;
  void WriteDirectory(TWriterList& list, TStream32& out) override;
  void ListArchive(const RandomAccessSource& archive) override;
  std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive) override;

 private:
  bool StoredByType(const std::string& name) const;
  uint32_t EntryUnixTime(const TWriterItem& item) const;
  // Writes a file's data after its header: compressed, or stored when that is not smaller.
  bool WriteFileData(TWriterItem& item, TStream32& out, int64_t header_at, struct LhaNewHeader& header);

  std::vector<LhaHeader> old_headers_;
};

std::unique_ptr<TZipCommon> MakeLhaWriter(const TFormatTable& formats);

}  // namespace orvix::lha
