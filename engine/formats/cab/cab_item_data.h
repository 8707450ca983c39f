// One file libmspack decodes (from a cabinet, or an SZDD or KWAJ file) as the extractor run sees
// it. libmspack decodes a file in one call and writes it through our mspack_system, so Start has
// the whole file decoded into a buffer that stays in memory while it is small and moves to an
// unnamed temporary file in TempDir beyond that; Read hands the bytes on. These formats keep no
// per-file checksum: libmspack checks what it can (a cabinet's data blocks), and the CRC the run
// compares is the one of the bytes the library produced.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/extract_item.h"
#include "engine/core/temp_stream.h"
#include "engine/formats/cab/cab_set.h"

namespace orvix::cab {

class CabItemData final : public TItemData {
 public:
  // Decodes the file into io's sink (named kCabSinkName): 0, or the failure's message code.
  using Decode = std::function<int()>;
  // item is the description the run holds for this file: its CRC is filled in by Start.
  CabItemData(CabIo& io, Decode decode, TExtractItem& item, std::string temp_dir);

  bool Start() override;
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return error_; }

 private:
  CabIo& io_;
  Decode decode_;
  TExtractItem& item_;
  std::string temp_dir_;
  std::unique_ptr<TTempMemStream> buffer_;
  int error_ = 0;
};

// The message code for a libmspack status other than MSPACK_ERR_OK.
int CabErrorCode(int mspack_error);

}  // namespace orvix::cab
