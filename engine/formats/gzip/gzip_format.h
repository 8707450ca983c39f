// The GZIP family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::gzip {

extern const TFormatRow kGZipFormat;

}  // namespace orvix::gzip
