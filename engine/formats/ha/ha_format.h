// The HA family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::ha {

extern const TFormatRow kHaFormat;

}  // namespace orvix::ha
