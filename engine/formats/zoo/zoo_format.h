// The ZOO family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::zoo {

extern const TFormatRow kZooFormat;

}  // namespace orvix::zoo
