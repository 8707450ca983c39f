// Text from archives made fit for display: stored names may hold any byte, and a control
// character printed as it is would move the cursor, break a table or hide what follows; a
// bidirectional override would show "evil<U+202E>txt.exe" as "evilexe.txt".
#pragma once

#include <string>
#include <string_view>

namespace orvix {

// text with escapes a reader (and a script) can undo unambiguously, since every backslash of the
// result starts one:
//   \\      a backslash
//   \xNN    a C0 control (0x00..0x1F) or DEL, as two upper-case hex digits
//   \uNNNN  the UTF-8 sequence of a C1 control (U+0080..U+009F), a bidirectional embedding or
//           override (U+202A..U+202E) or isolate (U+2066..U+2069), as four upper-case hex digits
// Every other byte is kept, UTF-8 sequences and bytes that are no UTF-8 alike: the escaped bytes
// never occur inside another UTF-8 sequence, so the result stays valid UTF-8 when text was.
std::string EscapeControlChars(std::string_view text);

}  // namespace orvix
