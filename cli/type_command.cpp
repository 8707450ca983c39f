// orvix-cli type: the detected archive type of each file and where its archive starts.
#include <ostream>
#include <string_view>

#include "cli/cli.h"
#include "engine/core/type_detection.h"
#include "engine/formats/format_list.h"

namespace orvix::cli {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

int RunType(const std::vector<std::string>& args, Io io) {
  bool porcelain = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--porcelain") {
      porcelain = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      io.err << "orvix-cli type: unknown option '" << a << "'\n";
      return kExitFailure;
    } else if (a != "--") {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    io.err << "usage: orvix-cli type [--porcelain] FILE...\n";
    return kExitFailure;
  }

  const DetectorServices services = DefaultDetectorServices();
  int status = kExitOk;
  for (const std::string& path : files) {
    if (!CheckReadable(path, io)) status = kExitFailure;
    ArchiveLocation loc = DetectArchiveFile(path, services, AllFormats());
    if (porcelain) {
      io.out << path << '\t' << ArcTypeMemberName(loc.type) << '\t' << loc.archive_start << '\n';
    } else if (InvalidArcTypes.Contains(loc.type)) {
      io.out << path << ": " << Trimmed(GetArcTypeName(loc.type)) << '\n';
    } else {
      io.out << path << ": " << Trimmed(GetArcTypeName(loc.type)) << ", archive starts at offset "
             << loc.archive_start << '\n';
    }
  }
  return status;
}

}  // namespace orvix::cli
