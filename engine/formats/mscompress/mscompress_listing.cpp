#include "engine/formats/mscompress/mscompress_listing.h"

#include <algorithm>

#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/formats/cab/cab_item_data.h"
#include "engine/formats/mscompress/mscompress_file.h"
#include "platform/file.h"

namespace orvix::mscompress {

void ListMsCompress(TListRun& run) {
  MsCompressedFile file(run.ArchiveFile(), run.ArcType());
  if (!file.IsOpen()) {
    run.Error(run.ArchiveFile(), "", cab::CabErrorCode(file.LastError()));
    return;
  }
  const std::string name = StoredNameToInternal(file.StoredName(), {TNameCharset::kOem, true}, run.TranslateOemChar());
  run.HeaderRead(name);
  if (!run.Selected(name, TSelectionRule::kFull)) return;
  const std::optional<platform::FileInfo> info = platform::StatPath(run.ArchiveFile());
  TEntryInfo& e = run.Entry();
  e = TEntryInfo{};
  e.name = name;
  // The formats keep no date: the file's own is the entry's.
  e.date = UnixToDateTime(info ? info->mtime : 0);
  const int64_t length = file.Length();
  e.unpacked_size = length < 0 ? 0 : length;
  e.unpacked_size_unknown = length < 0;
  e.packed_size = info ? std::max<int64_t>(info->size - file.DataOffset(), 0) : 0;
  e.method = static_cast<uint16_t>(file.Method());
  e.method_name = MsCompressMethodName(file.Method());
  e.external_attr = 0x20;
  e.ratio = length < 0 ? 0 : Ratio(e.unpacked_size, e.packed_size);
  e.volume_name = run.ArchiveFile();
  run.ReportEntry(0);
}

}  // namespace orvix::mscompress
