// The BlakHole local header as it lies on disk, read into one record that the listing, the
// extractor and the writer share. Entries follow one another: header, name, extra field, data;
// there is no end record.
//
// Header (37 bytes): signature "BH" 05 07, total header length (37 + name + extra), fixed
// header length (37), version made by, version needed, flags (bit 0 encrypted, bits 1-2 deflate
// strength), method, DOS date-time, packed size (with the 12-byte encryption header), unpacked
// size, CRC-32, attributes (16 bits), 4 reserved bytes, name length, extra length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/random_access.h"

namespace orvix::blakhole {

inline constexpr std::size_t kHeaderSize = 37;
inline constexpr uint8_t kFlagEncrypted = 0x01;
inline constexpr uint16_t kAttrDirectory = 0x10;
inline constexpr uint8_t kVersionMadeBy = 5;
inline constexpr uint8_t kVersionNeeded = 6;
inline constexpr int64_t kEncryptionHeaderSize = 12;
// Methods: stored, static-Huffman LZH with an 8 KiB and a 32 KiB window ("fused"), deflate;
// 2 is an older number for deflate.
inline constexpr uint8_t kMethodStored = 0;
inline constexpr uint8_t kMethodFused1 = 1;
inline constexpr uint8_t kMethodDeflateOld = 2;
inline constexpr uint8_t kMethodFused3 = 3;
inline constexpr uint8_t kMethodDeflate = 8;

struct BhHeader {
  int64_t position = 0;
  uint16_t total_size = 0;
  uint8_t fixed_size = 0;
  uint8_t version_made_by = 0;
  uint8_t version_needed = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint32_t time = 0;
  uint32_t packed = 0;
  uint32_t unpacked = 0;
  uint32_t crc = 0;
  uint16_t attributes = 0;
  uint16_t extra_size = 0;
  std::string name;  // as stored

  int64_t DataPosition() const { return position + kHeaderSize + static_cast<int64_t>(name.size()) + extra_size; }
  int64_t NextPosition() const { return DataPosition() + packed; }
  bool Encrypted() const { return (flags & kFlagEncrypted) != 0; }
};

enum class BhRead : uint8_t {
  kOk,
  kEnd,  // the end of the file
  kBad,  // no signature, a header length of 0, truncated, data past the end of the file
};

BhRead ReadBhHeader(const RandomAccessSource& source, int64_t pos, BhHeader& header);

// The entry's name in the internal form. Names carry no charset flag: UTF-8 when they are valid
// UTF-8, else the OEM code page; "/" separates folders.
std::string BhEntryName(const BhHeader& header, bool translate_oem);

// The header as it is written: the 37 bytes, the name (name.size() is the name length) and
// extra_size zero bytes; the total header length is derived from the two lengths.
std::string BhHeaderBytes(const BhHeader& header, std::string_view extra = {});

// Whether the header at pos is consistent (its lengths agree, a known method, a name) and is
// followed by the end of the file or another signature.
bool ValidHeaderAt(const RandomAccessSource& source, int64_t pos);

}  // namespace orvix::blakhole
