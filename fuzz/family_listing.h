// One family's listing over arbitrary bytes. Two ways in: with a format table that holds only
// that family (detection and list step of the family alone), or with the whole table and the
// type forced whatever detection says. Either way every input reaches the family's headers, and
// what the listing promises holds for every family: sizes no real entry exceeds, a ratio in
// 0..100, totals that are the sums of what was listed, no crash, hang or unbounded allocation.
// A volume request is refused: the input is one file. A damaged ZIP directory is walked by its
// local headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/directory_reader.h"
#include "engine/core/format_table.h"
#include "engine/formats/format_list.h"
#include "platform/memory_file.h"

namespace orvix::fuzzing {

inline int64_t SaturatingSum(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

inline void ListChecked(const TFormatTable& formats, const uint8_t* data, size_t size,
                        std::optional<TArcType> forced_type) {
  static platform::MemoryFile file;
  if (!file.Assign({data, size})) __builtin_trap();

  TZezAV reader(formats);
  DetectorServices services = DefaultDetectorServices();
  services.query_drive = [](const std::string&) { return std::optional<DriveFacts>(DriveFacts{}); };
  reader.SetDetectorServices(services);
  reader.OnError = [](TComponent&, const std::string&, const std::string&, const std::string&, int) {};
  reader.OnNextVolume = [](TComponent&, std::string&, const std::string&, bool, bool& cancel) { cancel = true; };
  reader.OnCorruptZipHeader = [](TComponent&, THeaderTypeState, bool& cancel) { cancel = false; };
  reader.OnGetZipLastDisk = [](TComponent&, bool& cancel) { cancel = true; };

  int64_t unpacked = 0, packed = 0;
  int listed = 0;
  reader.OnRead = [&](TComponent&, int64_t, int filenum) {
    const TEntryInfo& e = reader.Entry();
    if (e.unpacked_size < 0 || e.unpacked_size > kLargestEntrySize || e.packed_size < 0 ||
        e.packed_size > kLargestEntrySize || e.ratio > 100 || filenum != ++listed)
      __builtin_trap();
    if (e.is_directory) return;
    unpacked = SaturatingSum(unpacked, e.unpacked_size);
    packed = SaturatingSum(packed, e.packed_size);
  };
  reader.OnTotals = [&](TComponent&, int64_t total_unpacked, int64_t total_packed, int ratio, int files) {
    if (total_unpacked != unpacked || total_packed != packed || files != listed || ratio < 0 || ratio > 100)
      __builtin_trap();
  };
  reader.SetShowEmptyDirs(true);
  reader.SetArchiveFile(file.Path());
  if (forced_type) {
    if (reader.ArchiveFile().empty()) return;
    reader.SetArcType(*forced_type);
    reader.SetOffsetStart(0);
  }
  reader.FileSpec() = {"*"};
  reader.Activate();
}

// The family's row alone decides what the bytes are.
inline int ListWithFamily(const TFormatRow& row, const uint8_t* data, size_t size) {
  const TFormatTable table({&row});
  ListChecked(table, data, size, std::nullopt);
  return 0;
}

// The whole table, with the bytes taken as an archive of the given type.
inline void ListAs(const uint8_t* data, size_t size, TArcType type) {
  ListChecked(AllFormats(), data, size, type);
}

}  // namespace orvix::fuzzing
