#include "engine/core/select_names.h"

namespace orvix {

namespace {

std::string_view WithoutFinalSlash(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  return name;
}

}  // namespace

TSelectNames::TSelectNames(const std::vector<std::string>& names) {
  for (const auto& name : names)
    if (!name.empty()) names_.emplace(WithoutFinalSlash(name));
}

bool TSelectNames::Contains(std::string_view name) const {
  return !name.empty() && names_.find(WithoutFinalSlash(name)) != names_.end();
}

}  // namespace orvix
