#include "engine/core/stored_name.h"

#include <algorithm>
#include <cctype>

#include "engine/core/mask.h"

namespace orvix {
namespace {

std::string_view WithoutLeadingSlashes(std::string_view p) {
  while (!p.empty() && p.front() == '/') p.remove_prefix(1);
  return p;
}

std::string WithSlash(std::string_view dir) {
  std::string d(dir);
  if (!d.empty() && d.back() != '/') d.push_back('/');
  return d;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return !prefix.empty() && s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string StoredNameOf(TStoredDirNames mode, std::string_view path, std::string_view base_dir,
                         std::string_view explorer_dir) {
  const std::string base = WithSlash(base_dir);
  const std::string explorer = WithSlash(explorer_dir);
  std::string_view result = path;
  switch (mode) {
    case sdNone:
      result = FilePart(path);
      break;
    case sdAbsolute:
    case sdAbsoluteNoDrv:
    case sdAbsoluteNoRoot:
      break;
    case sdRelative:
      if (StartsWith(path, base)) result = path.substr(base.size());
      break;
    case sdRelativeStoreStart:
      if (StartsWith(path, base)) {
        // Keep the base folder's own name: /work/proj/ + src/a.c gives proj/src/a.c.
        std::string_view trimmed = std::string_view(base).substr(0, base.size() - 1);
        std::size_t slash = trimmed.rfind('/');
        result = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
      }
      break;
    case sdExplorer_Auto:
    case sdExplorer_UserDefineDefaultDir:
      if (base == explorer && StartsWith(path, base)) {
        result = path.substr(base.size());
      } else if (StartsWith(path, explorer)) {
        result = path.substr(explorer.size());
      }
      break;
  }
  return std::string(WithoutLeadingSlashes(result));
}

std::string CommonFolder(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  std::string common(DirPart(paths.front()));
  for (std::size_t i = 1; i < paths.size() && !common.empty(); ++i) {
    std::string_view dir = DirPart(paths[i]);
    std::size_t n = 0;
    while (n < common.size() && n < dir.size() && common[n] == dir[n]) ++n;
    common.resize(n);
  }
  // Back to a whole folder: /a/bc and /a/bd share /a/, not /a/b.
  std::size_t slash = common.rfind('/');
  common.resize(slash == std::string::npos ? 0 : slash + 1);
  return common;
}

bool StoredByType(std::string_view name, const std::vector<std::string>& types) {
  const std::string_view file = FilePart(name);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  auto lower = [](std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  };
  const std::string ext = lower(file.substr(dot));
  for (const std::string& t : types) {
    std::string want = lower(t);
    if (!want.empty() && want.front() != '.') want.insert(want.begin(), '.');
    if (want == ext) return true;
  }
  return false;
}

}  // namespace orvix
