#include "engine/formats/cab/cab_extractor.h"

#include <string>

#include "engine/core/conversions.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/formats/cab/cab_item_data.h"
#include "engine/formats/cab/cab_set.h"

namespace orvix::cab {
namespace {

constexpr int kDirectoryAttribute = 0x10;

uint32_t DosDateTime(const mscabd_file& f) {
  const int year = f.date_y < 1980 ? 0 : f.date_y - 1980;
  return static_cast<uint32_t>(year & 0x7F) << 25 | static_cast<uint32_t>(f.date_m & 0x0F) << 21 |
         static_cast<uint32_t>(f.date_d & 0x1F) << 16 | static_cast<uint32_t>(f.time_h & 0x1F) << 11 |
         static_cast<uint32_t>(f.time_m & 0x3F) << 5 | static_cast<uint32_t>((f.time_s / 2) & 0x1F);
}

std::string NameOf(const mscabd_file& f, bool translate_oem) {
  const bool utf8 = f.attribs & MSCAB_ATTRIB_UTF_NAME;
  std::string name = StoredNameToInternal(f.filename ? f.filename : "",
                                          {utf8 ? TNameCharset::kUtf8 : TNameCharset::kOem, true},
                                          !utf8 && translate_oem);
  if ((f.attribs & kDirectoryAttribute) && (name.empty() || name.back() != '/')) name += '/';
  return name;
}

}  // namespace

TUnCab::TUnCab(const TFormatTable& formats) : TUnBase(formats) {}

void TUnCab::ExtractBody() {
  CabSet set;
  if (!set.Open(ArchiveFile(), ArcType() == atCabExe, Location().archive_start)) {
    const int error = set.LastError();
    if (error == MSPACK_ERR_OPEN) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile);
    RaiseError<E_RAISE>(ArchiveFile(), error == MSPACK_ERR_OK ? kMsgHeaderNotFound : CabErrorCode(error));
  }
  set.JoinNeighbours([this](const std::string& proposed, int number) {
    return RequestVolume(proposed, number);
  });
  if (Cancel()) return;
  mscabd_cabinet* first = set.First();
  const mscabd_folder* unreachable = set.MissingPrevious() ? first->folders : nullptr;

  // The counting pass over the set's file list.
  int64_t total = 0;
  for (mscabd_file* f = first->files; f; f = f->next) {
    if (!Selected(NameOf(*f, TranslateOemChar())) || (f->attribs & kDirectoryAttribute)) continue;
    total = AddToTotal(total, f->length);
    NoteEntryDate(DosDateTime(*f));
  }
  SetRunTotal(total);

  for (mscabd_file* f = first->files; f && !Cancel(); f = f->next) {
    TExtractItem item;
    item.name = NameOf(*f, TranslateOemChar());
    if (!Selected(item.name)) continue;
    item.kind = (f->attribs & kDirectoryAttribute) ? TItemKind::kDirectory : TItemKind::kFile;
    item.unpacked_size = f->length;
    item.dos_date_time = DosDateTime(*f);
    item.dos_attributes = static_cast<uint32_t>(f->attribs) & 0x3F;
    // A file that begins in a cabinet we do not have cannot be decoded at all.
    if (unreachable && f->folder == unreachable) item.unsupported = kMsgFirstCabinetRequired;
    CabItemData data(
        set.Io(),
        [&set, f] {
          mscab_decompressor* d = set.Decompressor();
          const int status = d->extract(d, f, kCabSinkName);
          if (status == MSPACK_ERR_OK) return 0;
          // A file that runs on into a next cabinet that could not be had.
          if (status == MSPACK_ERR_DATAFORMAT && set.MissingNext()) return static_cast<int>(kMsgBrokenVolumeChain);
          return CabErrorCode(status);
        },
        item, TempDir());
    ExtractItem(item, data);
  }
}

std::unique_ptr<TZipCommon> MakeCabExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnCab>(formats);
}

}  // namespace orvix::cab
