// One RAR entry's data as libarchive decodes it, with the checks the library leaves to us: the
// data must come to the size the header records, and the CRC the run compares is the header's
// (the last part's for a split file). An entry that carries no CRC-32 (a RAR 5 entry with only
// a BLAKE2 hash) rests on the library's verdict and the size.
#pragma once

#include <string>

#include "engine/core/crc.h"
#include "engine/core/extract_item.h"
#include "engine/formats/rar/rar_library.h"

namespace orvix::rar {

class RarItemData final : public TItemData {
 public:
  // item is the run's description of the entry: without a CRC of its own it gets the one of
  // the bytes the library produced. link_target: a link's target as libarchive gives it.
  RarItemData(RarLibrary& library, TExtractItem& item, bool has_crc, std::string link_target = {});

  bool Start() override { return true; }
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return error_; }

 private:
  RarLibrary& library_;
  TExtractItem& item_;
  bool has_crc_;
  bool link_;
  std::string link_target_;
  std::size_t link_sent_ = 0;
  TCrcAccumulator crc_;
  int64_t total_ = 0;
  int error_ = 0;
};

}  // namespace orvix::rar
