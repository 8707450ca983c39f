// The MsGZ family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::msgz {

extern const TFormatRow kMsGZFormat;

}  // namespace orvix::msgz
