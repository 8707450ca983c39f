#include "engine/formats/tar/tar_extractor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "engine/core/conversions.h"
#include "engine/core/entry_info.h"
#include "engine/core/errors.h"
#include "engine/core/file_source.h"
#include "engine/core/messages.h"
#include "engine/formats/tar/tar_header.h"
#include "engine/formats/tar/tar_item_data.h"
#include "platform/file.h"

namespace orvix::tar {
namespace {

// The members the listing shows, and devices (reported and left out); other types are not
// members of ours.
std::optional<TItemKind> KindOf(char type) {
  switch (type) {
    case '5':
    case 'D':  // a GNU dump folder: its data lists the folder's names
      return TItemKind::kDirectory;
    case '2':
      return TItemKind::kSymlink;
    case '3':
    case '4':
    case '6':
      return TItemKind::kSpecial;
    case '0':
    case '1':  // a hard link, made a copy of the member it names
    case '7':
    case 'S':
      return TItemKind::kFile;
    default:
      return std::nullopt;
  }
}

// The same name the listing shows.
std::string InternalName(const std::string& stored) {
  return StoredNameToInternal(stored, {TNameCharset::kUtf8, false}, false);
}

int64_t Clamped(uint64_t size) {
  return static_cast<int64_t>(std::min<uint64_t>(size, kLargestEntrySize));
}

}  // namespace

TUnTar::TUnTar(const TFormatTable& formats) : TUnBase(formats) {}

void TUnTar::ExtractBody() {
  int error = 0;
  platform::File file = platform::File::OpenRead(ArchiveFile(), &error);
  if (!file.IsOpen()) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile, "0", std::strerror(error));
  const FileSource source(file);
  const int64_t start = std::max<int64_t>(Location().offset_start, 0);

  // First pass: the run's totals and the newest date.
  {
    int64_t total = 0;
    TarReader reader(source, start);
    TarMember m;
    while (!Cancel() && reader.Next(m) == TarStep::kMember) {
      if (KindOf(m.type) != TItemKind::kFile || !Selected(InternalName(m.name))) continue;
      total = AddToTotal(total, Clamped(m.unpacked));
    }
    SetRunTotal(total);
  }
  ExtractMembers(source, start, false, nullptr);
}

bool TUnTar::ExtractMembers(const RandomAccessSource& source, int64_t start, bool select_all, const Reopen& reopen) {
  const bool streamed = source.Size() == INT64_MAX;
  // Hard links name an earlier member; its data is read again from there.
  std::map<std::string, TarDataPlace> files;
  TarReader reader(source, start);
  TarMember m;
  TarStep step;
  while (!Cancel() && (step = reader.Next(m)) == TarStep::kMember) {
    const std::optional<TItemKind> kind_of = KindOf(m.type);
    if (!kind_of) continue;
    const TItemKind kind = *kind_of;
    if (kind == TItemKind::kFile && m.type != '1') files[m.name] = TarDataPlace::Of(m);
    std::string name = InternalName(m.name);
    if (name.empty() || name == "/") continue;
    std::string selected = name;
    while (selected.size() > 1 && selected.back() == '/') selected.pop_back();
    if (!select_all && !Selected(selected)) continue;

    TExtractItem item;
    item.name = kind == TItemKind::kDirectory ? selected + "/" : selected;
    item.kind = kind;
    item.crc_known = false;
    item.unix_mtime = m.mtime;
    item.unix_mode = m.mode & 07777;
    item.dos_attributes = kind == TItemKind::kDirectory ? 0x10 : 0x20;

    std::unique_ptr<RandomAccessSource> reopened;
    const RandomAccessSource* from = &source;
    TarDataPlace place = TarDataPlace::Of(m);
    if (m.type == '1') {
      auto target = files.find(m.link);
      if (target == files.end()) {
        // A link to a member that is not in the archive (or comes later) has nothing to copy.
        FailEntry(item.name, kMsgFileNotFound, InternalName(m.link));
        continue;
      }
      place = target->second;
      if (streamed) {
        if (!reopen || !(reopened = reopen())) {
          FailEntry(item.name, kMsgStreamReadWriteError, InternalName(m.link));
          continue;
        }
        from = reopened.get();
      }
    }
    item.unpacked_size = kind == TItemKind::kSymlink ? static_cast<int64_t>(m.link.size())
                         : kind == TItemKind::kFile  ? Clamped(place.unpacked)
                                                     : 0;
    if (streamed && kind == TItemKind::kFile) SetRunTotal(AddToTotal(Counters().run_bytes_total, item.unpacked_size));

    if (kind == TItemKind::kSymlink) {
      TarTextData data(m.link);
      ExtractItem(item, data);
      continue;
    }
    TarItemData data(*from, std::move(place));
    ExtractItem(item, data);
    if (data.Truncated() && from == &source) {
      // Nothing after a cut can be trusted, and nothing is there to read.
      return false;
    }
  }
  if (Cancel()) return true;
  if (step == TarStep::kBroken) {
    ReportError(ArchiveFile(), "", kMsgBadFileHeader);
    return false;
  }
  return true;
}

std::unique_ptr<TZipCommon> MakeTarExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnTar>(formats);
}

}  // namespace orvix::tar
