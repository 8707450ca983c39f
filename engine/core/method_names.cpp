#include "engine/core/method_names.h"

namespace orvix {

std::string NameFromList(std::span<const NamedMethod> names, int method, bool dir) {
  std::string_view name = FindMethodName(names, method);
  if (!name.empty()) return std::string(name);
  return std::string(dir ? kDirMethodName : kUnsupportedMethodName);
}

}  // namespace orvix

namespace orvix {

std::string_view DeflateEffortName(bool deflate64, uint16_t flags) {
  static constexpr std::string_view kDeflate[4] = {"DeflateN", "DeflateX", "DeflateF", "DeflateS"};
  static constexpr std::string_view kDeflate64[4] = {"Def-64N", "Def-64X", "Def-64F", "Def-64S"};
  const unsigned effort = (flags & 6u) >> 1;
  return deflate64 ? kDeflate64[effort] : kDeflate[effort];
}

}  // namespace orvix
