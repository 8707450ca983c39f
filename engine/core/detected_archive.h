// The root of the archive components: the archive file, its detected type and where its data lies.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/arc_type.h"
#include "engine/core/archive_location.h"
#include "engine/core/component.h"
#include "engine/core/header_type_state.h"

namespace orvix {

class TFormatTable;

class TRegisterZezAV : public TComponent {
 public:
  // formats: the table the component detects types with and finds the families in.
  explicit TRegisterZezAV(const TFormatTable& formats);

  const TFormatTable& Formats() const { return formats_; }

  const std::string& ArchiveFile() const { return archive_file_; }
  // A reading component detects the type of the file it is given: a missing file leaves the
  // name empty and the type atNA. Writers name their output by their own rule.
  virtual void SetArchiveFile(const std::string& path);

  TArcType ArcType() const { return location_.type; }
  // On a writer this fixes the output format.
  void SetArcType(TArcType type) { location_.type = type; }

  // Where work on the archive starts (-1 while nothing was found).
  int64_t OffsetStart() const { return location_.offset_start; }
  void SetOffsetStart(int64_t offset) { location_.offset_start = offset; }
  int64_t ArchiveSize() const { return location_.archive_size; }
  uint32_t ArchiveDosDate() const { return location_.archive_dos_date; }
  THeaderTypeState HeaderTypeState() const { return location_.header_state; }
  void SetHeaderTypeState(THeaderTypeState state) { location_.header_state = state; }
  // Bytes in front of ZIP data whose directory offsets count from the data, not from the file
  // (0 when they count from the file's start).
  int64_t SfxPrefixSize() const { return location_.sfx_prefix_size; }
  // Everything detection found, with the family's own findings (the ZIP end record, ...).
  const ArchiveLocation& Location() const { return location_; }

  // The current volume of a multi-volume archive and the letter further volume names are built with.
  int VolumeNumber() const { return volume_number_; }
  void SetVolumeNumber(int number) { volume_number_ = number; }
  char VolumeLetter() const { return volume_letter_; }
  void SetVolumeLetter(char letter) { volume_letter_ = letter; }

  // Takes the archive another component has detected, with all detection found, so that a
  // second component working on the same file does not detect it again.
  void UseDetectedArchive(const TRegisterZezAV& other);

  // Detects path and keeps what detection found; an empty path is atNA.
  TArcType DetectArcType(const std::string& path);
  // Detects the current ArchiveFile again.
  TArcType DetectArcType() { return DetectArcType(archive_file_); }

  // Drive query and resource reader used by detection; tests replace them.
  void SetDetectorServices(DetectorServices services) { services_ = std::move(services); }
  const DetectorServices& DetectorServicesInUse() const { return services_; }

 protected:
  // Stores the name without detecting (writers, and readers that follow a volume chain).
  void AssignArchiveFile(std::string path) { archive_file_ = std::move(path); }
  void ClearLocation() { location_ = ArchiveLocation{}; }

 private:
  const TFormatTable& formats_;
  std::string archive_file_;
  ArchiveLocation location_;
  int volume_number_ = 0;
  char volume_letter_ = 0;
  DetectorServices services_;
};

}  // namespace orvix
