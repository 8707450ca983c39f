// TTar: the TAR writer's steps inside the writers' common run (TCompBase). New members get a
// GNU header group (long names in their own blocks, base-256 numbers where octal ends) with
// the file's mode, owner and exact time; a file is copied to exactly the size its header
// gives. Old members are kept with the metadata blocks in front of them, as one unit. The
// archive ends with two zero blocks and is padded to 10240 bytes. A name ending in .tgz or
// .tar.gz (or CompressMethod cmTarGzip) sends the whole tar through deflate into one gzip
// member as it is written; such an archive is not updated.
#pragma once

#include <memory>

#include "engine/core/comp_base.h"

namespace orvix::zip {
class TCompressStream;
}

namespace orvix::tar {

class TTar : public TCompBase {
 public:
  explicit TTar(const TFormatTable& formats);
  ~TTar() override;

  // Owner 0/root on every member instead of each file's own.
  bool RootOwner() const { return root_owner_; }
  void SetRootOwner(bool on) { root_owner_ = on; }

 protected:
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

 private:
  // Where members go: the archive, or the deflate stream in front of it.
  TStream32& Sink(TStream32& out);
  void Write(TStream32& out, const void* data, int64_t size);
  bool Gzipped() const;

  bool root_owner_ = false;
  int64_t start_ = 0;
  int64_t written_ = 0;  // tar bytes so far (the padding to 10240 counts them)
  std::unique_ptr<zip::TCompressStream> gzip_;
  bool gzip_started_ = false;
};

std::unique_ptr<TZipCommon> MakeTarWriter(const TFormatTable& formats);

}  // namespace orvix::tar
