// The ARC and PAK listing over arbitrary bytes, the input taken as both types in turn (PAK
// reads the same headers with its own rules).
#include "fuzz/family_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::fuzzing::ListAs(data, size, orvix::atArc);
  orvix::fuzzing::ListAs(data, size, orvix::atPak);
  return 0;
}
