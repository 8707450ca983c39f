// One ZIP entry as the extractor run sees it: its local header, the facts the run needs (Unix
// time and mode, links), and its data decoded through TDecompressStream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/extract_item.h"
#include "engine/core/random_access.h"
#include "engine/core/stream32.h"
#include "engine/zip/decompress_stream.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_aes_streams.h"

namespace orvix::zip {

// The local header in front of an entry's data:
//   position | 30 bytes | name | extra | data (encryption header first) ...
struct ZipLocalEntry {
  LocalHeader header;
  std::string name;  // raw bytes, descrambled
  std::vector<uint8_t> extra;
  int64_t data_start = 0;
  int error = 0;  // 25114 when no local header of ours lies at the position
};

ZipLocalEntry ReadLocalEntry(const RandomAccessSource& source, int64_t position,
                             const ScrambleKeys& scramble_keys = kDefaultHeaderScrambleKeys);

// The modification time an extra field records, in seconds since 1970 UTC: the extended
// timestamp (0x5455) first, then the NTFS times (0x000a), then the PKWARE Unix field (0x000d)
// and Info-ZIP's old Unix field (0x5855). Times are read unsigned, so they do not wrap in 2038.
std::optional<int64_t> ExtraModificationTime(std::span<const uint8_t> extra);

// Methods and encryption we do not decode at all, left out before any question is asked:
// 25326 for them, 0 for the rest (the methods TDecompressStream knows are its to judge). For
// a ZIP AES entry pass its block: the method inside and the key strength are judged.
int UnsupportedZipEntry(uint16_t method, uint16_t flags, const AesBlock& aes = {});

// The entry's data: the encryption header tested against passwords, then the plain bytes.
class ZipItemData final : public TItemData {
 public:
  struct Params {
    int64_t data_start = 0;          // position in `archive` of the first byte after the local header
    uint64_t compressed_size = 0;    // encryption header included
    int64_t uncompressed_size = -1;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint8_t check_byte = 0;          // what a right password makes of the header's last byte
    // A ZIP AES entry: the block from its extra field; `method` is then the real method
    // (the block's), and compressed_size counts the salt, check value and MAC too.
    AesBlock aes;
  };
  ZipItemData(TStream32& archive, const Params& params, const TCopyControl& control);
  ~ZipItemData() override;

  bool TestPassword(const std::string& password) override;
  bool Start() override;
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override;
  // TDecompressStream sums every plain byte it hands out.
  const TCrcAccumulator* RunningCrc32() const override;

 private:
  bool StartAes();

  TStream32& archive_;
  Params params_;
  TCopyControl control_;
  std::optional<ZipKeys> keys_;
  std::optional<AesKeyMaterial> aes_keys_;
  std::unique_ptr<TAesDecryptStream> aes_stream_;  // under stream_
  std::unique_ptr<TDecompressStream> stream_;
  int error_ = 0;
};

}  // namespace orvix::zip
