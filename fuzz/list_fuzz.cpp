// The whole listing over arbitrary bytes, as `orvix-cli l` runs it: detection, the header walk
// (the local headers too, when the directory is damaged), each entry's record and the totals.
// The reader opens its archive by name, so the input becomes a file in memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/directory_reader.h"
#include "engine/formats/format_list.h"
#include "platform/memory_file.h"

namespace {

int64_t SaturatingSum(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? INT64_MAX : sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvix;
  static platform::MemoryFile file;
  if (!file.Assign({data, size})) __builtin_trap();

  TZezAV reader(AllFormats());
  DetectorServices services = DefaultDetectorServices();
  // The drive of a fuzz input means nothing; answer as a fixed disk would.
  services.query_drive = [](const std::string&) { return std::optional<DriveFacts>(DriveFacts{}); };
  reader.SetDetectorServices(services);
  reader.OnError = [](TComponent&, const std::string&, const std::string&, const std::string&, int) {};
  reader.OnCorruptZipHeader = [](TComponent&, THeaderTypeState, bool& cancel) { cancel = false; };
  reader.OnGetZipLastDisk = [](TComponent&, bool& cancel) { cancel = true; };

  // What the listing promises of every entry: sizes no real entry exceeds, a ratio in 0..100, and
  // totals that are the sums of what was listed (stopping at the largest value).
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
  reader.FileSpec() = {"*"};
  reader.Activate();
  return 0;
}
