// Archive type detection: what a file is, from its bytes alone, and where its archive data
// begins behind a self-extractor stub. The stages are fixed here; what each family recognises
// comes from its row of the format table.
#pragma once

#include <string>

#include "engine/core/archive_location.h"
#include "engine/core/detection_probes.h"

namespace orvix {

class TFormatTable;

// Detects the type of the bytes in source; path gives the extension and the drive. Reads only
// bounded windows: the first 32767 bytes, what the families' probes look at (the ZIP end record
// at most 65557 bytes from the end), and at most eleven 32 KiB blocks of a signature scan.
ArchiveLocation DetectArchive(const RandomAccessSource& source, const std::string& path,
                              const DetectorServices& services, const TFormatTable& formats);

// Opens path (sharing that denies other writers) and detects it; a file that cannot be opened,
// a directory or a device is atNA.
ArchiveLocation DetectArchiveFile(const std::string& path, const DetectorServices& services,
                                  const TFormatTable& formats);

// The signature table: the type of the bytes at a position, at the start of a plain file or
// inside an executable (up to 32 bytes are looked at).
TSignature SignatureType(const TFormatTable& formats, ProbeBytes bytes, bool in_executable);

}  // namespace orvix
