// What the main window may do with an archive of a given type. The rules come from the type's
// row of the format table; this file only adds what the window needs on top of them.
#pragma once

#include "engine/core/arc_type.h"
#include "engine/core/format_table.h"

namespace orvix::app {

constexpr bool IsValidArcType(TArcType t) {
  return !InvalidArcTypes.Contains(t);
}

// The type's row: what the program offers for it and the window's component names.
const TArcTypeRow& TypeRules(TArcType type);

// The engine has the type's extractor, or its writer: a command whose component is missing
// stays disabled rather than pretending to work.
bool ExtractorAvailable(TArcType type);
bool WriterAvailable(TArcType type);

}  // namespace orvix::app
