#include "engine/core/detected_archive.h"

#include "engine/core/volume_names.h"
#include "platform/file.h"

namespace orvix {

TRegisterZezAV::TRegisterZezAV() : services_(DefaultDetectorServices()) {}

void TRegisterZezAV::SetArchiveFile(const std::string& path) {
  if (path.empty() || !platform::StatPath(path)) {
    archive_file_.clear();
    ClearLocation();
    return;
  }
  archive_file_ = path;
  DetectArcType(path);
  if (!InvalidArcTypes.Contains(ArcType())) {
    VolumePosition v = VolumeOf(path, ArcType());
    volume_number_ = v.number;
    volume_letter_ = v.letter;
  }
}

TArcType TRegisterZezAV::DetectArcType(const std::string& path) {
  if (path.empty()) {
    ClearLocation();
    return atNA;
  }
  location_ = DetectArchiveFile(path, services_);
  return location_.type;
}

}  // namespace orvix
