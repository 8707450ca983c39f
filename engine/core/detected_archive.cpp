#include "engine/core/detected_archive.h"

#include "engine/core/format_table.h"
#include "engine/core/type_detection.h"
#include "platform/file.h"

namespace orvix {

TRegisterZezAV::TRegisterZezAV(const TFormatTable& formats)
    : formats_(formats), services_(DefaultDetectorServices()) {}

void TRegisterZezAV::SetArchiveFile(const std::string& path) {
  if (path.empty() || !platform::StatPath(path)) {
    archive_file_.clear();
    ClearLocation();
    return;
  }
  archive_file_ = path;
  DetectArcType(path);
  if (!InvalidArcTypes.Contains(ArcType())) {
    VolumePosition v = VolumeOf(path, formats_.Type(ArcType()).volumes);
    volume_number_ = v.number;
    volume_letter_ = v.letter;
  }
}

void TRegisterZezAV::UseDetectedArchive(const TRegisterZezAV& other) {
  archive_file_ = other.archive_file_;
  location_ = other.location_;
  volume_number_ = other.volume_number_;
  volume_letter_ = other.volume_letter_;
}

TArcType TRegisterZezAV::DetectArcType(const std::string& path) {
  if (path.empty()) {
    ClearLocation();
    return atNA;
  }
  location_ = DetectArchiveFile(path, services_, formats_);
  return location_.type;
}

}  // namespace orvix
