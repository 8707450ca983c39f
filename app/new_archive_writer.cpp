#include "app/new_archive_writer.h"

#include <array>
#include <string_view>

namespace orvix::app {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The lookup by name. The engine's format table is to answer this from each type's own
// endings; until it does, this is the one place that knows them. Longest endings first.
TNewArchiveWriter WritableTypeForName(const std::string& lower_name) {
  struct Ending {
    std::string_view ending;
    TNewArchiveWriter writer;
  };
  static constexpr std::array<Ending, 10> kEndings = {{
      {".tar.gz", {atTar, true}},
      {".tgz", {atTar, true}},
      {".gz", {atGZip, false}},
      {".tar", {atTar, false}},
      {".zip", {atZip, false}},
      {".jar", {atJar, false}},
      {".lha", {atLha, false}},
      {".lzh", {atLzh, false}},
      {".cab", {atCab, false}},
      {".bh", {atBh, false}},
  }};
  for (const Ending& e : kEndings) {
    if (lower_name.size() > e.ending.size() && lower_name.ends_with(e.ending) &&
        lower_name[lower_name.size() - e.ending.size() - 1] != '/')
      return e.writer;
  }
  return {};
}

}  // namespace

TNewArchiveWriter WriterForExtension(const std::string& archive) {
  return WritableTypeForName(Lower(archive));
}

bool HasExtension(const std::string& archive) {
  const std::size_t slash = archive.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = archive.rfind('.');
  return dot != std::string::npos && dot > start;
}

}  // namespace orvix::app
