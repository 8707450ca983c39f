// Detection of a file on disk: opens it the way every reader does (denying other writers) and
// supplies the real system's drive query to the spanned-disk test.
#include <optional>
#include <string>

#include "engine/core/arc_type_detector.h"
#include "platform/dos_time.h"
#include "platform/drive_info.h"
#include "platform/file.h"
#include "platform/pe_resources.h"

namespace orvix {

namespace {

class FileSource final : public RandomAccessSource {
 public:
  explicit FileSource(const platform::File& file) : file_(file), size_(file.Size()) {}
  int64_t Size() const override { return size_; }
  int64_t ReadAt(int64_t offset, void* buffer, std::size_t size) const override {
    return file_.ReadAt(offset, buffer, size);
  }

 private:
  const platform::File& file_;
  int64_t size_;
};

}  // namespace

DetectorServices DefaultDetectorServices() {
  DetectorServices services;
  services.query_drive = [](const std::string& path) -> std::optional<DriveFacts> {
    std::optional<platform::DriveInfo> drive = platform::QueryDrive(path);
    if (!drive) return std::nullopt;
    return DriveFacts{drive->type == platform::DriveType::Removable, drive->label};
  };
  // The resource probe asks for at most seven ids, so parsing the image per id stays cheap.
  services.string_resource = [](const RandomAccessSource& exe, uint32_t id) -> std::optional<std::u16string> {
    auto read = [&exe](int64_t offset, void* buffer, size_t size) {
      return exe.ReadAt(offset, buffer, size);
    };
    std::optional<platform::PeStringResources> resources =
        platform::PeStringResources::Open(read, exe.Size());
    if (!resources) return std::nullopt;
    return resources->String(id);
  };
  return services;
}

ArchiveLocation DetectArchiveFile(const std::string& path, const DetectorServices& services) {
  platform::File file = platform::File::OpenRead(path);
  if (!file.IsOpen()) return ArchiveLocation{};
  FileSource source(file);
  if (source.Size() < 0) return ArchiveLocation{};
  ArchiveLocation location = DetectArchive(source, path, services);
  if (!InvalidArcTypes.Contains(location.type)) {
    if (auto info = platform::StatPath(path))
      location.archive_dos_date = platform::UnixToDosDateTime(info->btime);
  }
  return location;
}

}  // namespace orvix
