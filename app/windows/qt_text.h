// The program's texts are UTF-8 std::strings; Qt wants QStrings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace orvix::windows {

inline QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace orvix::windows
