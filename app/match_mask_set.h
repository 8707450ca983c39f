// The list's own wildcard masks, used by Select Group, Deselect Group and Find: "*" and "?"
// as the engine has them, plus character sets in brackets ("[a-c]", "[^0-9]"). A "\" makes the
// next character literal, so "\[" matches a bracket. Matching ignores case, on code points.
#pragma once

#include <string_view>

namespace orvix::app {

bool MatchMaskSet(std::string_view text, std::string_view mask);

}  // namespace orvix::app
