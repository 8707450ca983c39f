// The BlakHole family's row of the format table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix::blakhole {

extern const TFormatRow kBlakHoleFormat;

}  // namespace orvix::blakhole
