// The detector's services in the running system: the platform's drive query and its reader for
// the string resources of PE executables.
#include "engine/core/archive_location.h"
#include "platform/drive_info.h"
#include "platform/pe_resources.h"

namespace orvix {

DetectorServices DefaultDetectorServices() {
  DetectorServices services;
  services.query_drive = [](const std::string& path) -> std::optional<DriveFacts> {
    std::optional<platform::DriveInfo> drive = platform::QueryDrive(path);
    if (!drive) return std::nullopt;
    return DriveFacts{drive->type == platform::DriveType::Removable, drive->label};
  };
  services.string_resource = [](const RandomAccessSource& exe, uint32_t id) -> std::optional<std::u16string> {
    auto table = platform::PeStringResources::Open(
        [&exe](int64_t offset, void* buffer, std::size_t size) { return exe.ReadAt(offset, buffer, size); },
        exe.Size());
    if (!table) return std::nullopt;
    return table->String(id);
  };
  return services;
}

}  // namespace orvix
