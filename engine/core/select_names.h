// Entries a person picked (rows of a list), named exactly. Unlike FileSpec's masks these names
// are matched byte for byte: "*", "?" and "[" are ordinary characters, case counts, and no "."
// is appended. A folder entry is met by its name with or without the final "/".
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvix {

class TSelectNames {
 public:
  TSelectNames() = default;
  explicit TSelectNames(const std::vector<std::string>& names);

  bool Empty() const { return names_.empty(); }
  bool Contains(std::string_view name) const;

 private:
  std::set<std::string, std::less<>> names_;  // without a final "/"
};

}  // namespace orvix
