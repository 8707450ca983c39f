// Text from archives made fit for display: stored names may hold any byte, and a control
// character printed as it is would move the cursor, break a table or hide what follows.
#pragma once

#include <string>
#include <string_view>

namespace orvix {

// text with every C0 control character and DEL shown as "\xNN" (two upper-case hex digits);
// everything else, UTF-8 sequences included, is kept byte for byte. Those bytes never occur
// inside a UTF-8 sequence, so the result stays valid UTF-8 when text was.
std::string EscapeControlChars(std::string_view text);

}  // namespace orvix
