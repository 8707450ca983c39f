// The TAR family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::tar {

extern const TFormatRow kTarFormat;

}  // namespace orvix::tar
