#include "app/password_entry.h"

namespace orvix::app {

std::optional<std::string_view> PasswordEntryProblem(const std::string& first, const std::string& again) {
  if (first.empty() && again.empty()) return kPasswordEmptyText;
  if (first != again) return kPasswordsDifferText;
  return std::nullopt;
}

}  // namespace orvix::app
