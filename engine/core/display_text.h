// Text from archives made fit for display: stored names may hold any byte, and a control
// character printed as it is would move the cursor, break a table or hide what follows; a
// bidirectional override would show "evil<U+202E>txt.exe" as "evilexe.txt".
#pragma once

#include <string>
#include <string_view>

namespace orvix {

// text with escapes a reader (and a script) can undo unambiguously:
//   "\"                                  -> "\\"
//   C0 controls (0x00..0x1F) and DEL      -> "\xNN"   (two upper-case hex digits)
//   C1 controls U+0080..U+009F, the bidirectional embeddings and overrides U+202A..U+202E and
//   isolates U+2066..U+2069, each as its UTF-8 sequence -> "\uNNNN" (four upper-case hex digits)
// Every other byte is kept, UTF-8 sequences and bytes that are no UTF-8 alike: the escaped bytes
// never occur inside another UTF-8 sequence, so the result stays valid UTF-8 when text was.
std::string EscapeControlChars(std::string_view text);

}  // namespace orvix
