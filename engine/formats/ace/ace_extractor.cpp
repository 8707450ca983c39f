#include "engine/formats/ace/ace_extractor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/entry_collector.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"
#include "engine/formats/ace/ace_listing.h"
#include "platform/dos_time.h"
#include "platform/file.h"

namespace orvix::ace {
namespace {

constexpr std::size_t kFileHeader = 35;
constexpr uint16_t kFlagContinuedFromPrevious = 0x1000;
constexpr uint16_t kFlagEncrypted = 0x4000;
constexpr uint8_t kStored = 0;

// A stored entry's bytes, read from its volume.
class StoredData final : public TItemData {
 public:
  StoredData(std::string path, int64_t start, int64_t size) : path_(std::move(path)), at_(start), left_(size) {}

  bool Start() override {
    file_ = platform::File::OpenRead(path_);
    if (!file_.IsOpen()) error_ = kMsgErrorOpeningFile;
    return file_.IsOpen();
  }
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t want = std::min(count, left_);
    if (want <= 0) return 0;
    const int64_t n = file_.ReadAt(at_, buffer, static_cast<std::size_t>(want));
    if (n <= 0) {
      error_ = kMsgUnexpectedEndOfFile;
      return -1;
    }
    at_ += n;
    left_ -= n;
    return n;
  }
  int ErrorCode() const override { return error_; }

 private:
  std::string path_;
  platform::File file_;
  int64_t at_;
  int64_t left_;
  int error_ = 0;
};

// The file header at offset in path (frame included); empty when it cannot be read.
std::vector<uint8_t> FileHeaderAt(const std::string& path, int64_t offset) {
  TWalkFile file;
  std::vector<uint8_t> frame, h;
  if (!file.Open(path) || !file.Read(offset, 4, frame) || !file.Read(offset, 4u + Le16(&frame[2]), h) ||
      h.size() < kFileHeader)
    return {};
  return h;
}

}  // namespace

TUnACE::TUnACE(const TFormatTable& formats) : TUnBase(formats) {}

void TUnACE::ExtractBody() {
  const TCollectedWalk walk = CollectEntries(*this, ListAce);
  if (Cancel()) return;
  int64_t total = 0;
  for (const TCollectedEntry& c : walk.entries) {
    if (c.info.is_directory || !Selected(c.info.name)) continue;
    total = AddToTotal(total, c.info.unpacked_size);
    NoteEntryDate(platform::UnixToDosDateTime(DateTimeToUnix(c.info.date)));
  }
  SetRunTotal(total);

  for (const TCollectedEntry& c : walk.entries) {
    if (Cancel()) break;
    const TEntryInfo& e = c.info;
    if (!Selected(e.name)) continue;
    const std::vector<uint8_t> h = FileHeaderAt(e.volume_name, c.header_offset);
    if (h.empty()) {
      FailEntry(e.name, kMsgBadFileHeader);
      continue;
    }
    const uint16_t flags = Le16(&h[5]);
    TExtractItem item;
    item.name = e.name;
    item.kind = e.is_directory ? TItemKind::kDirectory : TItemKind::kFile;
    item.unpacked_size = e.unpacked_size;
    item.crc = e.crc;
    item.dos_date_time = Le32(&h[15]);
    item.dos_attributes = e.external_attr & 0x3F;
    item.encrypted = flags & kFlagEncrypted;
    if (!e.is_directory) {
      if (item.encrypted || h[27] != kStored || (flags & kFlagContinuedFromPrevious)) {
        item.unsupported = kMsgUnsupportedMethod;
      } else if (e.packed_size != e.unpacked_size) {
        item.unsupported = kMsgBadFileHeader;  // stored data is as long as the file
      }
    }
    StoredData data(e.volume_name, c.header_offset + static_cast<int64_t>(h.size()), e.packed_size);
    ExtractItem(item, data);
  }
}

std::unique_ptr<TZipCommon> MakeAceExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnACE>(formats);
}

}  // namespace orvix::ace
