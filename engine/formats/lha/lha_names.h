// An LHA entry's name in the internal form, from its header: the directory extended header
// and the name, 0xFF and (for DOS systems and levels 0 and 1) "\" as separators, the charset
// the writing system used; directories end in "/".
#pragma once

#include <string>

#include "engine/formats/lha/lha_headers.h"

namespace orvix::lha {

std::string LhaEntryName(const LhaHeader& h, bool translate_oem);

}  // namespace orvix::lha
