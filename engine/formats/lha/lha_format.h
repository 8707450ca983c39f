// The LHA and LZH family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::lha {

extern const TFormatRow kLhaFormat;

}  // namespace orvix::lha
