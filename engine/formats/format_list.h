// Every family of the engine, in one table.
#pragma once

#include "engine/core/format_table.h"

namespace orvix {

const TFormatTable& AllFormats();

}  // namespace orvix
