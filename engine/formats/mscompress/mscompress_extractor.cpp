#include "engine/formats/mscompress/mscompress_extractor.h"

#include <algorithm>

#include "engine/core/conversions.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/formats/cab/cab_item_data.h"
#include "engine/formats/mscompress/mscompress_file.h"
#include "platform/dos_time.h"
#include "platform/file.h"

namespace orvix::mscompress {

TUnMsCompress::TUnMsCompress(const TFormatTable& formats) : TUnBase(formats) {}

void TUnMsCompress::ExtractBody() {
  MsCompressedFile file(ArchiveFile(), ArcType());
  if (!file.IsOpen()) RaiseError<E_RAISE>(ArchiveFile(), cab::CabErrorCode(file.LastError()));
  TExtractItem item;
  item.name = StoredNameToInternal(file.StoredName(), {TNameCharset::kOem, true}, TranslateOemChar());
  if (!Selected(item.name)) return;
  item.unpacked_size = file.Length();
  // No date in the header: the packed file's own.
  if (std::optional<platform::FileInfo> info = platform::StatPath(ArchiveFile())) item.unix_mtime = info->mtime;
  item.dos_date_time = item.unix_mtime ? platform::UnixToDosDateTime(*item.unix_mtime) : 0;
  NoteEntryDate(item.dos_date_time);
  SetRunTotal(std::max<int64_t>(item.unpacked_size, 0));
  cab::CabItemData data(file.Io(), [&file] { return file.Decode(); }, item, TempDir());
  ExtractItem(item, data);
}

std::unique_ptr<TZipCommon> MakeMsCompressExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnMsCompress>(formats);
}

}  // namespace orvix::mscompress
