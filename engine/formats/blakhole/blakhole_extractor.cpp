#include "engine/formats/blakhole/blakhole_extractor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/entry_info.h"
#include "engine/core/errors.h"
#include "engine/core/file_source.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"
#include "engine/formats/blakhole/blakhole_headers.h"
#include "engine/formats/blakhole/blakhole_item_data.h"
#include "platform/file.h"

namespace orvix::blakhole {
namespace {

TExtractItem DescribeEntry(const BhHeader& h, std::string name) {
  TExtractItem item;
  item.name = std::move(name);
  item.kind = (h.attributes & kAttrDirectory) ? TItemKind::kDirectory : TItemKind::kFile;
  item.unpacked_size = item.kind == TItemKind::kDirectory ? 0 : h.unpacked;
  item.crc = h.crc;
  item.dos_date_time = h.time;
  item.dos_attributes = h.attributes;
  item.encrypted = h.Encrypted();
  if (item.kind == TItemKind::kFile) item.unsupported = UnreadableEntry(h);
  return item;
}

}  // namespace

void TUnBh::ExtractBody() {
  int error = 0;
  platform::File file = platform::File::OpenRead(ArchiveFile(), &error);
  if (!file.IsOpen()) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile, "0", std::strerror(error));
  const FileSource source(file);
  THandleStream32 stream(file.Fd());
  const int64_t first = std::max<int64_t>(Location().offset_start, 0);

  // First pass: the run's totals and the newest date.
  {
    int64_t total = 0;
    BhHeader h;
    for (int64_t pos = first; !Cancel() && ReadBhHeader(source, pos, h) == BhRead::kOk; pos = h.NextPosition()) {
      if (!Selected(BhEntryName(h, TranslateOemChar())) || (h.attributes & kAttrDirectory)) continue;
      total = AddToTotal(total, h.unpacked);
      NoteEntryDate(h.time);
    }
    SetRunTotal(total);
  }

  BhHeader h;
  int64_t pos = first;
  BhRead r = BhRead::kEnd;
  for (; !Cancel() && (r = ReadBhHeader(source, pos, h)) == BhRead::kOk; pos = h.NextPosition()) {
    std::string name = BhEntryName(h, TranslateOemChar());
    if (!Selected(name)) continue;
    const TExtractItem item = DescribeEntry(h, std::move(name));
    BhItemData data(stream, source, h);
    ExtractItem(item, data);
  }
  if (r == BhRead::kBad && !Cancel() && !OnlyZerosFrom(source, pos)) ReportError(ArchiveFile(), "", kMsgBadFileHeader);
}

std::unique_ptr<TZipCommon> MakeBlakHoleExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnBh>(formats);
}

}  // namespace orvix::blakhole
