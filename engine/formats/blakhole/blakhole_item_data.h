// One BlakHole entry's data as the extractor run reads it. Stored and deflated entries go
// through the ZIP family's TDecompressStream, which also undoes the traditional encryption;
// the two LZH methods go through the static-Huffman decoder, their compressed bytes deciphered
// as they are read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/codecs/lzh_bit_reader.h"
#include "engine/core/extract_item.h"
#include "engine/core/random_access.h"
#include "engine/core/stream32.h"
#include "engine/formats/blakhole/blakhole_headers.h"
#include "engine/zip/decompress_stream.h"
#include "engine/zip/zip_crypto.h"

namespace orvix::blakhole {

// 25326 for a method no BlakHole reader knows, 25114 for an encrypted entry too short to hold
// its encryption header; 0 for the rest.
int UnreadableEntry(const BhHeader& header);

class BhItemData final : public TItemData {
 public:
  // archive and source are the same file: the stream for the deflate path, the source for the
  // LZH path's bounded reads.
  BhItemData(TStream32& archive, const RandomAccessSource& source, const BhHeader& header);
  ~BhItemData() override;

  bool TestPassword(const std::string& password) override;
  bool Start() override;
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override;

 private:
  int64_t ReadCompressed(uint8_t* buffer, std::size_t count);

  TStream32& archive_;
  const RandomAccessSource& source_;
  BhHeader header_;
  std::optional<zip::ZipKeys> keys_;
  int64_t data_start_ = 0;  // after the encryption header
  int64_t data_size_ = 0;
  int64_t consumed_ = 0;
  std::unique_ptr<zip::TDecompressStream> stream_;
  std::unique_ptr<codecs::LzhDecoder> lzh_;
  int error_ = 0;
};

}  // namespace orvix::blakhole
