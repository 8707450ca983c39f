// The UUE and XXE family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::uue {

extern const TFormatRow kUueFormat;

}  // namespace orvix::uue
