// The ACE family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::ace {

extern const TFormatRow kAceFormat;

}  // namespace orvix::ace
