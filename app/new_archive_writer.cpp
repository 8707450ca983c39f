#include "app/new_archive_writer.h"

#include <optional>

#include "engine/core/format_table.h"
#include "engine/formats/format_list.h"

namespace orvix::app {

TNewArchiveWriter WriterForExtension(const std::string& archive) {
  const std::optional<TNewArchiveKind> kind = AllFormats().NewArchiveKind(archive);
  if (!kind) return {};
  return {kind->type, kind->gzipped};
}

bool HasExtension(const std::string& archive) {
  const std::size_t slash = archive.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = archive.rfind('.');
  return dot != std::string::npos && dot > start;
}

}  // namespace orvix::app
