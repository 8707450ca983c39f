// Detection of a named file: opening it the way every reader does, and the file's own facts
// (creation time) that detection records.
#include "engine/core/arc_type_detector.h"
#include "engine/core/file_source.h"
#include "platform/dos_time.h"
#include "platform/file.h"

namespace orvix {

ArchiveLocation DetectArchiveFile(const std::string& path, const DetectorServices& services) {
  ArchiveLocation loc;
  if (path.empty()) return loc;
  // Directories, devices and files another process holds an exclusive lock on do not open.
  platform::File file = platform::File::OpenRead(path);
  if (!file.IsOpen()) return loc;
  FileSource source(file);
  loc = DetectArchive(source, path, services);
  if (!InvalidArcTypes.Contains(loc.type)) {
    if (auto info = platform::StatPath(path)) loc.archive_dos_date = platform::UnixToDosDateTime(info->btime);
  }
  return loc;
}

}  // namespace orvix
