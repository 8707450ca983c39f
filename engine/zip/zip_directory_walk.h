// Walking a ZIP archive's headers one at a time: the central directory when there is one, else
// the local headers from the first one on. Only the current entry is held, so a listing of any
// number of entries runs in constant memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random_access.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_records.h"

namespace orvix::zip {

// One entry as its header describes it. In the local walk the central-only fields are 0 and
// version_made_by holds the version needed.
struct ZipEntryRecord {
  bool from_central = false;
  int64_t header_position = 0;   // of the central or local header read
  CentralHeader header;          // descrambled; a local header's fields copied in
  std::string name;              // raw name bytes, descrambled
  std::string comment;           // at most kMaxEntryComment bytes of the entry comment
  std::string extra;             // the central header's extra field as stored (central walk)
  uint64_t compressed_size = 0;  // with bits 32..47 or the ZIP64 value
  uint64_t uncompressed_size = 0;
  int64_t local_header_position = 0;  // where the entry's local header lies in this file
  uint32_t disk = 0;                  // the volume holding the local header
  ExtraFields extras;
  std::string unicode_path;  // Info-ZIP Unicode path (0x7075) when its CRC matches the name
  // Local walk: the local header left sizes and CRC to a data descriptor, and they come from it.
  bool sizes_from_descriptor = false;

  bool Encrypted() const { return header.flags & kFlagEncrypted; }
  bool Utf8() const { return header.flags & kFlagUtf8; }
};

inline constexpr std::size_t kMaxEntryComment = 32767;

enum class WalkEnd : uint8_t {
  kNone,            // still walking
  kComplete,        // the directory (or the chain of local headers) ended normally
  kBadFirstHeader,  // the first header read was not of the expected kind (message 25114)
  kTruncated,       // a header, name or extra field ran past the end of the file
  kUnreadable,      // a scrambled header that could not be descrambled (message 25259)
};

class ZipDirectoryWalker {
 public:
  // Walks the central directory from start (central) or the local headers from start.
  ZipDirectoryWalker(const RandomAccessSource& source, int64_t start, bool central, int64_t sfx_prefix_size,
                     EndRecordKind end_kind, ScrambleKeys scramble_keys = kDefaultHeaderScrambleKeys);

  // Reads the next entry; false when the walk ended (see End()).
  bool Next(ZipEntryRecord& entry);
  WalkEnd End() const { return end_; }
  int EntriesRead() const { return entries_read_; }
  // Where the next header is expected.
  int64_t Position() const { return position_; }

 private:
  bool NextCentral(ZipEntryRecord& entry);
  bool NextLocal(ZipEntryRecord& entry);
  bool Finish(WalkEnd end);
  // Reads exactly size bytes at pos through the read-ahead window.
  bool ReadExact(int64_t pos, void* out, std::size_t size);
  bool ReadString(int64_t pos, std::size_t size, std::string& out);

  const RandomAccessSource& source_;
  int64_t size_;
  int64_t position_;
  bool central_;
  int64_t prefix_;
  EndRecordKind end_kind_;
  ScrambleKeys scramble_keys_;
  WalkEnd end_ = WalkEnd::kNone;
  int entries_read_ = 0;

  std::vector<uint8_t> window_;
  int64_t window_pos_ = 0;
  std::size_t window_len_ = 0;
};

// The Info-ZIP Unicode path extra field (0x7075): version 1, the CRC-32 of the header's name,
// then the UTF-8 name. Empty when absent or when the CRC shows the name was changed since.
std::string UnicodePathField(std::span<const uint8_t> extra, std::string_view header_name);
// The same field's UTF-8 name whatever its CRC says; empty when there is no such field.
std::string UnicodePathText(std::span<const uint8_t> extra);

}  // namespace orvix::zip
