#include "engine/formats/tests/listing_support.h"

#include <filesystem>

#include "engine/formats/format_list.h"
#include "tests/support/shell.h"

namespace orvix::testing {

Listing ListFile(const std::string& path, bool show_dirs) { return ListWith(AllFormats(), path, show_dirs); }

Listing ListBytes(const std::vector<uint8_t>& bytes, const std::string& name, bool show_dirs) {
  TempDir dir;
  WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
  return ListFile(dir / name, show_dirs);
}

std::string CorpusFile(const std::string& relative) {
  const char* env = std::getenv("ORVIX_CORPUS_DIR");
  std::filesystem::path path = std::filesystem::path(env && *env ? env : ORVIX_CORPUS_DIR) / relative;
  return std::filesystem::exists(path) ? path.string() : std::string();
}

bool HaveTool(const std::string& program) {
  return RunShell("command -v '" + program + "' >/dev/null 2>&1").status == 0;
}

}  // namespace orvix::testing
