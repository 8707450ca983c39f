// The ZOO listing over arbitrary bytes, whatever detection makes of them.
#include "fuzz/family_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::fuzzing::ListAs(data, size, orvix::atZoo);
  return 0;
}
