// libmspack reaches files only through an mspack_system of ours. Cabinets are opened read-only
// by their path; the one output name kCabSinkName goes to the stream the extractor sets for the
// file being decoded, with the CRC-32 of what was written. Everything a run needs lives in this
// struct, which libmspack hands back on every open, so no state is shared between runs.
#pragma once

#include <mspack.h>

#include <cstdint>

#include "engine/core/crc.h"

namespace orvix {
class TStream32;
}

namespace orvix::cab {

inline constexpr const char* kCabSinkName = "\x01orvix-output";

struct CabIo {
  CabIo();
  mspack_system system;  // first member: libmspack's self pointer is this struct
  TStream32* sink = nullptr;
  TCrcAccumulator sink_crc;
  int64_t sink_bytes = 0;
  bool sink_failed = false;
};

}  // namespace orvix::cab
