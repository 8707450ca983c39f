// The ARJ family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::arj {

extern const TFormatRow kArjFormat;

}  // namespace orvix::arj
