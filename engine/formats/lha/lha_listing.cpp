#include "engine/formats/lha/lha_listing.h"

#include <algorithm>

#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/file_source.h"
#include "engine/core/header_walk.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/formats/lha/lha_format.h"
#include "engine/formats/lha/lha_headers.h"
#include "engine/formats/lha/lha_methods.h"
#include "engine/formats/lha/lha_names.h"
#include "platform/file.h"

namespace orvix::lha {
namespace {

constexpr uint8_t kDosAttributes = 0x20;

}  // namespace

void ListLha(TListRun& run) {
  platform::File file = platform::File::OpenRead(run.ArchiveFile());
  if (!file.IsOpen()) {
    run.Error(run.ArchiveFile(), "", kMsgErrorOpeningFile);
    return;
  }
  FileSource source(file);
  int64_t pos = FirstHeaderPosition(source, run.Location().offset_start);
  LhaHeader h;
  LhaRead r = LhaRead::kEnd;
  while (!run.Cancelled() && (r = ReadLhaHeader(source, pos, h)) == LhaRead::kOk) {
    run.SetOffsetStart(pos);
    TEntryInfo& e = run.Entry();
    e = TEntryInfo{};
    e.name = LhaEntryName(h, run.TranslateOemChar());
    e.is_directory = h.IsDirectory();
    run.HeaderRead(e.name);
    const int64_t next = h.NextPosition();
    if (run.Selected(e.name, TSelectionRule::kFull) && (!e.is_directory || run.ShowEmptyDirs())) {
      e.date = h.level < 2 ? DosDateTimeToDateTime(h.time) : UnixToDateTime(h.time);
      e.unpacked_size = h.unpacked_size;
      e.packed_size = std::min(h.data_size, h.unpacked_size);
      e.crc = h.crc;
      e.method = static_cast<uint8_t>(h.MethodChar());
      e.method_name = LhaMethodText(h, run.ArcType());
      e.internal_attr = kDosAttributes;
      e.external_attr = h.attributes;
      e.comment = h.comment;
      e.ratio = Ratio(e.unpacked_size, e.packed_size);
      e.volume_name = run.ArchiveFile();
      run.ReportEntry(pos);
    }
    pos = next;
  }
  if (r == LhaRead::kBad) ReportWalkStopped(run, source, pos);
}

}  // namespace orvix::lha
