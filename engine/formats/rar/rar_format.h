// The RAR family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::rar {

extern const TFormatRow kRarFormat;

}  // namespace orvix::rar
