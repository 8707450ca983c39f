#include "engine/core/display_text.h"

#include <cstdint>

namespace orvix {
namespace {

// A backslash, kind ('x' or 'u') and value as `digits` upper-case hex digits.
void AppendEscape(std::string& out, char kind, uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '\\';
  out += kind;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0x0F];
}

// The length of the UTF-8 sequence at text[i] when it encodes a code point shown escaped (a C1
// control, a bidirectional embedding, override or isolate), with that code point; 0 otherwise.
struct EscapedSequence {
  std::size_t length = 0;
  uint32_t code_point = 0;
};

EscapedSequence EscapedSequenceAt(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[i + k]); };
  const std::size_t left = text.size() - i;
  // C2 80..C2 9F: U+0080..U+009F.
  if (left >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return {2, byte(1)};
  if (left < 3 || byte(0) != 0xE2) return {};
  // E2 80 AA..E2 80 AE: U+202A..U+202E; E2 81 A6..E2 81 A9: U+2066..U+2069.
  const uint32_t code_point = 0x2000u | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  if (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) return {3, code_point};
  if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return {3, code_point};
  return {};
}

}  // namespace

std::string EscapeControlChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(out, 'x', c, 2);
    } else if (const EscapedSequence seq = EscapedSequenceAt(text, i); seq.length != 0) {
      AppendEscape(out, 'u', seq.code_point, 4);
      i += seq.length - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace orvix
