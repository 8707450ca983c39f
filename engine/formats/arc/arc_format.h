// The ARC and PAK family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::arc {

extern const TFormatRow kArcFormat;

}  // namespace orvix::arc
