// TGZip: one file into one gzip member (RFC 1952: its name and time in the header, raw
// deflate, CRC-32 and size after), written through the writers' common run so the output is
// built beside the target and committed whole. A gzip file holds one file: a second input is
// refused, and an existing gzip file is not updated.
#pragma once

#include <memory>

#include "engine/core/comp_base.h"

namespace orvix::gzip {

class TGZip : public TCompBase {
 public:
  explicit TGZip(const TFormatTable& formats);

 protected:
  bool CompressItem(TWriterItem& item, TStream32& out) override;
  // A gzip file has no directory: the member is the whole file.
  void WriteDirectory(TWriterList&, TStream32&) override {}
  void ListArchive(const RandomAccessSource& archive) override;
  std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive) override;

 private:
  int members_ = 0;
};

std::unique_ptr<TZipCommon> MakeGZipWriter(const TFormatTable& formats);

}  // namespace orvix::gzip
