// What detection finds out about an archive file and keeps with it, so that the listing, the
// window, the extractors and the writers start from it instead of searching again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/arc_type.h"
#include "engine/core/header_type_state.h"
#include "engine/core/random_access.h"

namespace orvix {

// Findings only the family's own code reads (the ZIP end record and first headers, ...).
class TFormatFacts {
 public:
  virtual ~TFormatFacts() = default;
};

struct ArchiveLocation {
  TArcType type = atNA;
  int64_t offset_start = -1;  // where the directory walk begins; -1 while nothing was found
  // Where the archive's first byte is: its first header, or a marker before it. The same as
  // offset_start except where the walk starts elsewhere (a ZIP's central directory); -1 when
  // no archive was found.
  int64_t archive_start = -1;
  int64_t archive_size = 0;
  uint32_t archive_dos_date = 0;  // the file's creation time, DOS form; 0 when unknown
  THeaderTypeState header_state;
  int64_t sfx_prefix_size = 0;
  std::shared_ptr<const TFormatFacts> facts;

  // The family's findings as its own type, or null.
  template <class Facts>
  const Facts* FactsAs() const {
    return dynamic_cast<const Facts*>(facts.get());
  }
};

// What the spanned-disk test needs to know about the drive holding the archive.
struct DriveFacts {
  bool removable = false;
  std::string label;
};

struct DetectorServices {
  // The drive holding path; nullopt when the query fails.
  std::function<std::optional<DriveFacts>(const std::string& path)> query_drive;
  // Numbered string resource of the executable being examined; nullopt when absent.
  std::function<std::optional<std::u16string>(const RandomAccessSource& exe, uint32_t id)> string_resource;
};

// The services of the real system: the platform's drive query and PE resource reader.
DetectorServices DefaultDetectorServices();

}  // namespace orvix
