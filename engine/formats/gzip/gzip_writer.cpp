#include "engine/formats/gzip/gzip_writer.h"

#include <cstring>

#include "engine/core/conversions.h"
#include "engine/core/crc.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/core/random_access.h"
#include "engine/formats/gzip/gzip_member.h"
#include "engine/formats/gzip/gzip_names.h"
#include "engine/zip/compress_stream.h"
#include "platform/file.h"

namespace orvix::gzip {

TGZip::TGZip(const TFormatTable& formats) : TCompBase(formats, atGZip, ".gz") {
  SetCompressMethod(cmDeflate);
  SetConfirmOverwrites(true);
}

// A gzip file holds one file: a second one ends the run before anything is written.
void TGZip::BeginItems(TWriterList& list) {
  int files = 0;
  for (const TWriterItem& item : list.Items())
    if (item.state == isCompress && !item.is_directory) ++files;
  if (files > 1) throw E_RAISE(kMsgInvalidArchiveType, "a gzip file holds one file");
}

bool TGZip::CompressItem(TWriterItem& item, TStream32& out) {
  if (item.is_directory) return false;
  int open_error = 0;
  platform::File file = platform::File::OpenRead(item.disk_path, &open_error);
  if (!file.IsOpen()) {
    ReportError(item.disk_path, std::strerror(open_error), kMsgErrorOpeningFile);
    return false;
  }
  THandleStream32 source(file.Fd());
  // The name without its folder, as gzip stores it; a time past 2106 is "none" (0).
  const std::string name = item.name.substr(item.name.rfind('/') == std::string::npos ? 0 : item.name.rfind('/') + 1);
  uint8_t header[10] = {0x1F, 0x8B, 8, kFlagName, 0, 0, 0, 0, 0, 3};
  if (item.mtime > 0 && item.mtime <= 0xFFFFFFFFll) PutLe32(header + 4, static_cast<uint32_t>(item.mtime));
  header[8] = DeflateType() == dtDeflateX ? 2 : DeflateType() == dtDeflateF ? 4 : 0;
  out.WriteBuffer(header, sizeof header);
  out.WriteBuffer(name.c_str(), static_cast<int64_t>(name.size() + 1));
  zip::TCompressStream deflate(out, DeflateType());
  deflate.SetContext({nullptr, nullptr, CancelFlag()});
  deflate.SetProgress([this](int64_t bytes) { ItemProgress(bytes); });
  std::vector<uint8_t> chunk(1 << 16);
  while (true) {
    CheckCancel();
    const int64_t n = source.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
    if (n < 0) {
      ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
      return false;
    }
    if (n == 0) break;
    deflate.WriteBuffer(chunk.data(), n);
  }
  if (!deflate.Finish()) throw ECancelled();
  uint8_t trailer[8];
  PutLe32(trailer, deflate.Crc());
  PutLe32(trailer + 4, static_cast<uint32_t>(deflate.Consumed()));
  out.WriteBuffer(trailer, sizeof trailer);
  item.written = true;
  item.written_size = deflate.Consumed();
  item.written_crc = deflate.Crc();
  if (OnEnd) OnEnd(*this, item.name, true);
  return true;
}

void TGZip::ListArchive(const RandomAccessSource&) {
  if (OnRead) OnRead(*this, 0, 1);
}

// The member as its header names it, when the whole file decodes with every CRC and size
// right: what a moved source is checked against before it goes.
// The decoder reads a stream, so the committed file is opened again by its name.
std::vector<TWrittenEntry> TGZip::ReadBack(const RandomAccessSource&) {
  std::vector<TWrittenEntry> entries;
  TFileStream32 file(ArchiveFile(), TFileMode::fmOpenRead);
  if (!file.IsOpen()) return entries;
  GzipReader reader(file);
  if (reader.HeaderError() != 0 || !reader.FirstHeader().name) return entries;
  std::vector<uint8_t> chunk(1 << 16);
  int64_t size = 0, n;
  TCrcAccumulator crc;
  while ((n = reader.Read(chunk.data(), static_cast<int64_t>(chunk.size()))) > 0) {
    size += n;
    crc.Update(chunk.data(), static_cast<std::size_t>(n));
  }
  if (n < 0 || reader.TrailingBytes()) return entries;
  entries.push_back({*reader.FirstHeader().name, size, crc.Final()});
  return entries;
}

std::unique_ptr<TZipCommon> MakeGZipWriter(const TFormatTable& formats) { return std::make_unique<TGZip>(formats); }

}  // namespace orvix::gzip
