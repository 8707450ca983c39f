// A password typed twice in the Password and Add dialogs: what is wrong with it, if anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvix::app {

inline constexpr std::string_view kPasswordsDifferText =
    "The passwords you entered did not match. \r\nPlease enter them again.";
inline constexpr std::string_view kPasswordEmptyText = "Please enter a password, or press Clear to remove it.";

// Nothing when the two entries are one non-empty password (compared byte for byte).
std::optional<std::string_view> PasswordEntryProblem(const std::string& first, const std::string& again);

}  // namespace orvix::app
