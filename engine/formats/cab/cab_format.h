// The cabinet family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::cab {

extern const TFormatRow kCabFormat;

}  // namespace orvix::cab
