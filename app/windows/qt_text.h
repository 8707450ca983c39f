// The program's texts are UTF-8 std::strings; Qt wants QStrings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "engine/core/display_text.h"

namespace orvix::windows {

inline QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Text from an archive (entry and folder names) as the window shows it: escaped as the console's
// listing does, so that a control character or a bidirectional override is seen, not obeyed.
inline QString Shown(const std::string& s) {
  return Q(EscapeControlChars(s));
}

}  // namespace orvix::windows
