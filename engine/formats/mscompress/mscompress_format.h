// The row of SZDD and KWAJ files in the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::mscompress {

extern const TFormatRow kMsCompressFormat;

}  // namespace orvix::mscompress
