#include "app/working_folder.h"

#include <cstdlib>
#include <vector>

namespace orvix::app {

namespace {

bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t") == std::string::npos;
}

// "/a/./b/../c/" -> "/a/c"; the root stays "/".
std::string Normalize(const std::string& absolute) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= absolute.size()) {
    const std::size_t slash = absolute.find('/', pos);
    const std::size_t end = slash == std::string::npos ? absolute.size() : slash;
    const std::string part = absolute.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace

std::optional<std::string> ResolveTypedPath(const std::string& typed, const std::string& working,
                                            const std::string& home) {
  if (Blank(typed)) return std::nullopt;
  if (typed == "~" || typed.starts_with("~/")) return Normalize(home + "/" + typed.substr(1));
  if (typed.starts_with("/")) return Normalize(typed);
  return Normalize(working + "/" + typed);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) : std::string("/");
}

}  // namespace orvix::app
