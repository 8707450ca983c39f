#include "engine/formats/lha/lha_extractor.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/entry_info.h"
#include "engine/core/errors.h"
#include "engine/core/file_source.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"
#include "engine/formats/lha/lha_headers.h"
#include "engine/formats/lha/lha_item_data.h"
#include "engine/formats/lha/lha_methods.h"
#include "engine/formats/lha/lha_names.h"
#include "platform/dos_time.h"
#include "platform/file.h"

namespace orvix::lha {
namespace {

constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixSymlink = 0120000;

// A directory entry whose name holds "|" is a symbolic link: the name, then its target.
bool SplitLink(const LhaHeader& h, std::string& name, std::string& target) {
  if (!h.IsDirectory()) return false;
  const std::size_t bar = name.find('|');
  if (bar == std::string::npos) return false;
  if (h.unix_mode && (*h.unix_mode & kUnixTypeMask) != kUnixSymlink) return false;
  target = name.substr(bar + 1);
  name.resize(bar);
  while (!target.empty() && target.back() == '/') target.pop_back();
  return true;
}

TExtractItem DescribeEntry(const LhaHeader& h, std::string name, std::string* link_target) {
  TExtractItem item;
  item.crc_kind = TCrcKind::Crc16;
  item.crc = h.crc;
  item.unpacked_size = h.unpacked_size;
  item.dos_attributes = h.attributes;
  // Levels 2 and 3 keep Unix time, levels 0 and 1 the local DOS date-time.
  if (h.level >= 2) {
    item.unix_mtime = h.time;
    item.dos_date_time = platform::UnixToDosDateTime(h.time);
  } else {
    item.dos_date_time = h.time;
  }
  if (h.unix_mode && (*h.unix_mode & 07777) != 0) item.unix_mode = *h.unix_mode & 07777;
  const LhaMethod method = MethodOfId(h.method);
  if (link_target && SplitLink(h, name, *link_target)) {
    item.kind = TItemKind::kSymlink;
    item.unpacked_size = static_cast<int64_t>(link_target->size());
    item.crc = Crc16Update(kCrc16Init, link_target->data(), link_target->size());
  } else if (method == LhaMethod::kDirectory) {
    item.kind = TItemKind::kDirectory;
    item.unpacked_size = 0;
  } else if (method == LhaMethod::kUnsupported) {
    item.unsupported = kMsgUnsupportedMethod;
  }
  item.name = std::move(name);
  return item;
}

}  // namespace

void TUnLha::ExtractBody() {
  int error = 0;
  platform::File file = platform::File::OpenRead(ArchiveFile(), &error);
  if (!file.IsOpen()) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile, "0", std::strerror(error));
  const FileSource source(file);
  const int64_t first = FirstHeaderPosition(source, Location().offset_start);

  // First pass: the run's totals and the newest date.
  {
    int64_t total = 0;
    LhaHeader h;
    for (int64_t pos = first; !Cancel() && ReadLhaHeader(source, pos, h) == LhaRead::kOk; pos = h.NextPosition()) {
      const std::string name = LhaEntryName(h, TranslateOemChar());
      if (!Selected(name) || h.IsDirectory()) continue;
      total = AddToTotal(total, h.unpacked_size);
      NoteEntryDate(h.level >= 2 ? platform::UnixToDosDateTime(h.time) : h.time);
    }
    SetRunTotal(total);
  }

  LhaHeader h;
  int64_t pos = first;
  LhaRead r = LhaRead::kEnd;
  for (; !Cancel() && (r = ReadLhaHeader(source, pos, h)) == LhaRead::kOk; pos = h.NextPosition()) {
    std::string name = LhaEntryName(h, TranslateOemChar());
    if (!Selected(name)) continue;
    std::string target;
    const TExtractItem item = DescribeEntry(h, std::move(name), &target);
    if (item.kind == TItemKind::kSymlink) {
      LhaItemData data(target);
      ExtractItem(item, data);
      continue;
    }
    LhaItemData data(source, h.position + h.header_size, h.data_size, MethodOfId(h.method), h.unpacked_size);
    ExtractItem(item, data);
  }
  if (r == LhaRead::kBad && !Cancel() && !OnlyZerosFrom(source, pos)) ReportError(ArchiveFile(), "", kMsgBadFileHeader);
}

std::unique_ptr<TZipCommon> MakeLhaExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnLha>(formats);
}

}  // namespace orvix::lha
