// Archive type detection: what a file is, from its bytes alone (the extension only turns ZIP
// into JAR), and where its archive data begins behind a self-extractor stub.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "engine/core/arc_type.h"
#include "engine/core/header_type_state.h"
#include "engine/core/random_access.h"
#include "engine/zip/end_record_search.h"

namespace orvix {

// What detection leaves behind for the readers.
struct ArchiveLocation {
  TArcType type = atNA;
  int64_t offset_start = -1;  // where the directory walk begins; -1 while nothing was found
  int64_t archive_size = 0;
  uint32_t archive_dos_date = 0;  // the file's creation time, DOS form; 0 when unknown
  THeaderTypeState header_state;
  int64_t sfx_prefix_size = 0;
  std::optional<zip::EndRecord> end_record;
  std::optional<zip::CentralHeader> first_central;
  std::optional<zip::LocalHeader> first_local;
};

// What the spanned-disk test needs to know about the drive holding the archive.
struct DriveFacts {
  bool removable = false;
  std::string label;
};

struct DetectorServices {
  // The drive holding path; nullopt when the query fails.
  std::function<std::optional<DriveFacts>(const std::string& path)> query_drive;
  // Numbered string resource of the executable being examined; nullopt when absent.
  std::function<std::optional<std::u16string>(const RandomAccessSource& exe, uint32_t id)> string_resource;
  // Undo header scrambling of "L"-signature records.
  zip::ScrambleKeys scramble_keys = kDefaultHeaderScrambleKeys;
};

// The services of the real system: the platform's drive query and PE resource reader.
DetectorServices DefaultDetectorServices();

// Detects the type of the bytes in source; path gives the extension (".jar") and the drive.
// Reads only bounded windows: the first 32767 bytes, the last 65557, at most eleven 32 KiB blocks
// of a signature scan, and a few probes.
ArchiveLocation DetectArchive(const RandomAccessSource& source, const std::string& path,
                              const DetectorServices& services);

// Opens path (sharing that denies other writers) and detects it; a file that cannot be opened,
// a directory or a device is atNA.
ArchiveLocation DetectArchiveFile(const std::string& path, const DetectorServices& services);

// The signature table: the type of the bytes at a position, at the start of a plain file
// (in_executable false) or inside an executable. bytes holds what could be read there (up to
// 24 are looked at). *offset_start is set where a row fixes it.
enum class SignatureHit : uint8_t { kType, kSpannedDisk, kSpannedDiskThenEndSearch };
struct Signature {
  TArcType type = atNA;
  SignatureHit hit = SignatureHit::kType;
  int64_t offset_start = -1;
};
Signature SignatureType(std::span<const uint8_t> bytes, bool in_executable);

// The spanned-disk test: a ZIP volume on a removable medium labelled "PKBACK#" is atZipDS, one
// anywhere else atZipMV; a failed drive query gives atNA.
TArcType SpannedDiskType(const std::string& path, const DetectorServices& services);

bool LooksLikeUuencoded(std::span<const uint8_t> head);

}  // namespace orvix
