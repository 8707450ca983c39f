// The ZIP family's row of the format table: ZIP, JAR, self-extracting, split and spanned.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::zip {

extern const TFormatRow kZipFormat;

}  // namespace orvix::zip
