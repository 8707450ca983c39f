// A family's list step run for its extractor: every entry is kept, in the order of the headers,
// with the volumes the walk went through (each asked for through the extractor's OnNextVolume)
// and what it reported. Extractors that hand the data to a library, or read it from where the
// walk found it, use it instead of walking the headers a second way.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/entry_info.h"
#include "engine/core/list_run.h"

namespace orvix {

class TUnBase;

struct TCollectedEntry {
  TEntryInfo info;
  int64_t header_offset = 0;  // in info.volume_name
};

struct TCollectedWalk {
  std::vector<TCollectedEntry> entries;
  std::vector<std::string> volumes;  // the archive file first
  bool encrypted_headers = false;    // the walk reported 25290
  bool complete = true;              // false when the walk stopped early
};

// Runs step over the extractor's archive; errors go to its OnError as the listing reports them.
TCollectedWalk CollectEntries(TUnBase& extractor, void (*step)(TListRun& run));

}  // namespace orvix
