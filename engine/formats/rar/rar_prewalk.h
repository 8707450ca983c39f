// The extractor's own walk over a RAR archive before libarchive decodes it: the list step run
// for the extractor, which keeps every entry (with the CRC of its last part and whether it is
// encrypted), the volumes of the set in order (each asked for through OnNextVolume), and
// whether the headers themselves are encrypted.
#pragma once

#include <string>
#include <vector>

#include "engine/core/entry_info.h"

namespace orvix {
class TUnBase;
}

namespace orvix::rar {

struct RarPreWalk {
  std::vector<TEntryInfo> entries;  // in header order, each reported at its last part
  std::vector<std::string> volumes;  // the archive file first
  bool encrypted_headers = false;
  bool complete = true;  // false when the walk stopped early (a refused volume, a damaged header)
};

// Walks the extractor's archive; errors go to its OnError as the listing reports them.
RarPreWalk PreWalkRar(TUnBase& extractor);

// RAR 5 file flag: the header holds the data's CRC-32.
inline constexpr uint16_t kRar5FlagCrc32 = 0x04;

}  // namespace orvix::rar
