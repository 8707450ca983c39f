// Code-page conversion of stored names: the OEM code page of DOS-era archives (CP437 unless
// configured), Windows-1252, and UTF-8, which stands in for the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace orvix::platform {

// Sets the OEM code page by its iconv name ("CP437", "CP850", "CP866", ...). Returns false and
// keeps the current one when iconv does not know the name. Safe to call from any thread; each
// thread picks the change up on its next conversion.
bool SetOemCodePage(std::string name);
std::string OemCodePage();

// OEM bytes to UTF-8. Every CP437 byte 0x00..0xFF has a character, so CP437 names survive a
// round trip through Utf8ToOem unchanged. A byte sequence the code page cannot decode becomes "_".
std::string OemToUtf8(std::string_view bytes);

// UTF-8 to OEM bytes. A character the code page lacks, and each byte of malformed UTF-8, becomes "_".
std::string Utf8ToOem(std::string_view utf8);

// Windows-1252 and UTF-8. The five bytes that code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, as Windows does, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view utf8);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace orvix::platform
