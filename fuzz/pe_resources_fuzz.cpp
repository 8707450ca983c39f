// Feeds arbitrary bytes to the PE string-resource reader as if they were an executable and asks
// for the ids a self-extractor probe and its neighbours would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = [data, size](int64_t offset, void* buffer, size_t n) -> int64_t {
    if (offset < 0 || static_cast<uint64_t>(offset) > size) return -1;
    size_t count = std::min(n, size - static_cast<size_t>(offset));
    if (count) std::memcpy(buffer, data + offset, count);
    return static_cast<int64_t>(count);
  };
  auto pe = orvix::platform::PeStringResources::Open(read, static_cast<int64_t>(size));
  if (!pe) return 0;
  for (uint32_t id = 0; id <= 20; ++id) pe->String(id);
  return 0;
}
