// Archive type detection over arbitrary bytes: every probe, the end-record search and the
// signature scans must stay inside the input and end.
#include <cstddef>
#include <cstdint>

#include "engine/core/type_detection.h"
#include "engine/formats/format_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::MemorySource source({data, size});
  orvix::DetectorServices services = orvix::DefaultDetectorServices();
  // The drive of a fuzz input means nothing; answer as a fixed disk would.
  services.query_drive = [](const std::string&) {
    return std::optional<orvix::DriveFacts>(orvix::DriveFacts{});
  };
  for (const char* name : {"input.bin", "input.jar"}) {
    orvix::ArchiveLocation loc = orvix::DetectArchive(source, name, services, orvix::AllFormats());
    if (loc.offset_start > static_cast<int64_t>(size) && !orvix::InvalidArcTypes.Contains(loc.type))
      __builtin_trap();
  }
  return 0;
}
