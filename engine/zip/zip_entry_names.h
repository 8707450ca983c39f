// What the listing and the extractor read the same way from a ZIP entry's headers: its name in
// the internal form, and whether it is a folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/zip/zip_directory_walk.h"

namespace orvix::zip {

inline constexpr uint8_t kHostUnix = 3;

// Hosts whose names use "\" and the OEM code page: DOS, OS/2 HPFS, NTFS, VFAT.
bool DosOriginHost(uint8_t host);

// The entry's name: the Unicode path field when it matches, else the name flagged UTF-8 or in
// the OEM code page of a DOS-origin host, decoded before "\" becomes "/" (in a multi-byte code
// page such as Shift-JIS the byte 0x5C is also the second byte of many characters).
std::string EntryNameOf(const ZipEntryRecord& r, bool translate_oem);

// Whether an entry's local header (its raw name and extra field) names the entry its central
// record describes. Writers that give the local header another spelling of the same name pass:
// the same Unicode path field (0x7075) in both headers, or names that read the same once each
// header's own field and UTF-8 flag are applied. A local header of another entry does not.
bool LocalNameMatches(const ZipEntryRecord& central, std::string_view local_name, uint16_t local_flags,
                      std::span<const uint8_t> local_extra);

// A folder by its DOS attribute, its trailing "/", or its Unix mode.
bool IsDirectory(const ZipEntryRecord& r, const std::string& name);

}  // namespace orvix::zip
