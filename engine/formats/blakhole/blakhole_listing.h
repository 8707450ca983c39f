// The directory reader's BlakHole step: the local headers one after the other.
#pragma once

#include <string>

#include "engine/core/arc_type.h"
#include "engine/core/entry_info.h"
#include "engine/formats/blakhole/blakhole_headers.h"

namespace orvix {
class TListRun;
}

namespace orvix::blakhole {

// What the listing shows for one header (all but the volume name): the packed size without the
// encryption header, a folder's name ending in "/". The writer reports its new entries the same way.
TEntryInfo BhEntryInfo(const BhHeader& header, std::string name, TArcType type);

void ListBlakHole(TListRun& run);

}  // namespace orvix::blakhole
