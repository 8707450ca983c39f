// The whole listing over arbitrary bytes, as `orvix-cli l` runs it: detection, the header walk
// (the local headers too, when the directory is damaged), each entry's record and the totals.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/formats/format_list.h"
#include "fuzz/family_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::fuzzing::ListChecked(orvix::AllFormats(), data, size, std::nullopt);
  return 0;
}
