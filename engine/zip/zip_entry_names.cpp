#include "engine/zip/zip_entry_names.h"

#include "engine/core/conversions.h"

namespace orvix::zip {
namespace {

constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kUnixDirectoryMode = 0040000;
constexpr uint32_t kUnixFileTypeMask = 0170000;

}  // namespace

bool DosOriginHost(uint8_t host) {
  return host == 0 || host == 6 || host == 11 || host == 14;
}

std::string EntryNameOf(const ZipEntryRecord& r, bool translate_oem) {
  const uint8_t host = r.from_central ? r.header.HostSystem() : 0;
  if (!r.unicode_path.empty())
    return StoredNameToInternal(r.unicode_path, {TNameCharset::kUtf8, DosOriginHost(host)}, false);
  TNameOrigin origin;
  if (r.Utf8()) {
    origin.charset = TNameCharset::kUtf8;
  } else if (DosOriginHost(host)) {
    origin.charset = TNameCharset::kOem;
  }
  origin.dos_separators = DosOriginHost(host);
  return StoredNameToInternal(r.name, origin, translate_oem);
}

bool LocalNameMatches(const ZipEntryRecord& central, std::string_view local_name, uint16_t local_flags,
                      std::span<const uint8_t> local_extra) {
  if (local_name == central.name) return true;
  const std::span<const uint8_t> central_extra(reinterpret_cast<const uint8_t*>(central.extra.data()),
                                               central.extra.size());
  const std::string local_unicode = UnicodePathText(local_extra);
  if (!local_unicode.empty() && local_unicode == UnicodePathText(central_extra)) return true;
  // The local header read as the listing reads a header of the local walk.
  ZipEntryRecord local;
  local.name = std::string(local_name);
  local.header.flags = local_flags;
  local.unicode_path = UnicodePathField(local_extra, local.name);
  return EntryNameOf(local, false) == EntryNameOf(central, false);
}

bool IsDirectory(const ZipEntryRecord& r, const std::string& name) {
  if (r.header.external_attributes & kDosDirectory) return true;
  if (!name.empty() && name.back() == '/') return true;
  return r.from_central && r.header.HostSystem() == kHostUnix &&
         ((r.header.external_attributes >> 16) & kUnixFileTypeMask) == kUnixDirectoryMode;
}

}  // namespace orvix::zip
