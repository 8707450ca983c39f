// ZIP records, field by field, after PKWARE's application note (APPNOTE.TXT), plus three
// variants of our own: "L" signatures for scrambled headers, an extended end record with a 64-bit
// directory offset, and an extra block (0x0064) carrying bits 32..47 of the sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace orvix::zip {

// Signatures as little-endian 32-bit values ("PK\3\4" reads as 0x04034B50).
inline constexpr uint32_t kLocalSig = 0x04034B50;
inline constexpr uint32_t kLocalSigScrambled = 0x04034C50;  // "PL\3\4"
inline constexpr uint32_t kCentralSig = 0x02014B50;
inline constexpr uint32_t kCentralSigScrambled = 0x02014C50;  // "PL\1\2"
inline constexpr uint32_t kEndSig = 0x06054B50;
inline constexpr uint32_t kEndSigScrambled = 0x06054C50;     // "PL\5\6"
inline constexpr uint32_t kExtEndSig = 0x06055B50;           // "P[\5\6"
inline constexpr uint32_t kExtEndSigScrambled = 0x06055C50;  // "P\\\5\6"
inline constexpr uint32_t kSpanMarkerSig = 0x08074B50;       // also the data descriptor
inline constexpr uint32_t kZip64EndSig = 0x06064B50;
inline constexpr uint32_t kZip64LocatorSig = 0x07064B50;

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kExtEndRecordSize = 26;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;

inline constexpr uint16_t kLargeSizeBlockId = 0x0064;
inline constexpr uint16_t kZip64BlockId = 0x0001;
inline constexpr uint16_t kAesBlockId = 0x9901;
inline constexpr uint16_t kMethodAes = 99;  // ZIP AES: the real method is in the 0x9901 block

// General-purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDeflateOptions = 0x0006;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUtf8 = 0x0800;

bool IsLocalSig(uint32_t sig);
bool IsCentralSig(uint32_t sig);
bool IsScrambledSig(uint32_t sig);

// Local file header (30 bytes), followed by the name, the extra field, the 12-byte encryption
// header of an encrypted entry, then the data.
//   0 sig  4 version needed  6 flags  8 method  10 time  12 date  14 crc
//  18 compressed size  22 uncompressed size  26 name length  28 extra length
struct LocalHeader {
  uint32_t signature = 0;
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
};

// Central directory header (46 bytes), followed by the name, the extra field and the comment.
//   0 sig  4 made by (high byte host)  6 needed  8 flags  10 method  12 time  14 date  16 crc
//  20 compressed  24 uncompressed  28 name len  30 extra len  32 comment len  34 disk start
//  36 internal attributes  38 external attributes  42 local header offset
struct CentralHeader {
  uint32_t signature = 0;
  uint16_t version_made_by = 0;
  uint16_t version_needed = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
  uint16_t comment_length = 0;
  uint16_t disk_start = 0;
  uint16_t internal_attributes = 0;
  uint32_t external_attributes = 0;
  uint32_t local_header_offset = 0;

  uint8_t HostSystem() const { return static_cast<uint8_t>(version_made_by >> 8); }
  uint32_t DosDateTime() const { return static_cast<uint32_t>(date) << 16 | time; }
};

enum class EndRecordKind : uint8_t { kPlain, kExtended, kZip64 };

// The end of the central directory, in whichever of its three forms the archive ends with.
// Plain (22 bytes): 0 sig  4 this disk  6 directory disk  8 entries here  10 entries total
//   12 directory size  16 directory offset (32 bits)  20 comment length.
// Extended (26 bytes, our own): the same to offset 15, then a 64-bit offset at 16 and the
//   comment length at 24.
// ZIP64: the plain record's saturated fields are taken from the ZIP64 end record that its
//   locator (20 bytes, just before the plain record) points to.
struct EndRecord {
  EndRecordKind kind = EndRecordKind::kPlain;
  bool scrambled = false;
  int64_t position = -1;       // of the plain or extended record ("EndPos")
  int64_t directory_end = -1;  // where the directory ends: EndPos, or the ZIP64 record
  uint32_t this_disk = 0;
  uint32_t directory_disk = 0;
  uint64_t entries_this_disk = 0;
  uint64_t entries_total = 0;
  uint64_t directory_size = 0;
  uint64_t directory_offset = 0;
  uint16_t comment_length = 0;

  int64_t CommentPosition() const {
    return position +
           static_cast<int64_t>(kind == EndRecordKind::kExtended ? kExtEndRecordSize : kEndRecordSize);
  }
};

// Parsing of records whose bytes are plain (descrambled when they came with "L" signatures).
// The spans hold at least the record's fixed size.
LocalHeader ParseLocalHeader(std::span<const uint8_t, kLocalHeaderSize> bytes);
CentralHeader ParseCentralHeader(std::span<const uint8_t, kCentralHeaderSize> bytes);
// bytes holds kEndRecordSize bytes for the plain form, kExtEndRecordSize for the extended one.
EndRecord ParseEndRecord(std::span<const uint8_t> bytes, bool extended);

// Serializing, for the writers.
void WriteLocalHeader(const LocalHeader& h, std::span<uint8_t, kLocalHeaderSize> out);
void WriteCentralHeader(const CentralHeader& h, std::span<uint8_t, kCentralHeaderSize> out);

// Bits 32..47 of an entry's sizes and local offset, from the 0x0064 extra block.
struct LargeSizeBlock {
  bool present = false;
  uint16_t compressed_high = 0;
  uint16_t uncompressed_high = 0;
  uint16_t offset_high = 0;  // central headers only
};

// 64-bit values from the standard ZIP64 extra block (0x0001). A field is present only when the
// header's 32-bit (or 16-bit disk) field is saturated, in the order the note fixes.
struct Zip64Block {
  std::optional<uint64_t> uncompressed_size;
  std::optional<uint64_t> compressed_size;
  std::optional<uint64_t> local_header_offset;
  std::optional<uint32_t> disk_start;
};

// The ZIP AES block (0x9901): the entry's real method and the key strength.
struct AesBlock {
  bool present = false;
  uint16_t vendor_version = 0;  // 1: AE-1, 2: AE-2
  uint8_t strength = 0;         // 1, 2, 3: 128, 192, 256 bits
  uint16_t method = 0;          // the compression method inside the encryption

  int KeyBits() const { return strength >= 1 && strength <= 3 ? 64 + 64 * strength : 0; }
  // Bytes the encryption adds to the packed data: the salt, the password check value, the MAC.
  int Overhead() const { return strength >= 1 && strength <= 3 ? 4 + 4 * strength + 2 + 10 : 0; }
};

struct ExtraFields {
  LargeSizeBlock large;
  Zip64Block zip64;
  AesBlock aes;
};

// Calls fn(id, data) for each block of an extra field (a 2-byte ID, a 2-byte size, the data) until
// fn returns false, the field is used up, fewer than 4 bytes are left, or a block claims more bytes
// than remain.
void ForEachExtraBlock(std::span<const uint8_t> extra,
                       const std::function<bool(uint16_t id, std::span<const uint8_t> data)>& fn);

// Walks an extra field. Unknown blocks are skipped by their size; parsing ends when the field is
// used up, when fewer than 4 bytes are left, or when a block claims more bytes than remain. A 0x0064
// block shorter than 4 (local) or 6 (central) bytes is ignored.
ExtraFields ParseExtraField(std::span<const uint8_t> extra, bool central, uint32_t uncompressed32,
                            uint32_t compressed32, uint32_t offset32, uint16_t disk16);

}  // namespace orvix::zip
