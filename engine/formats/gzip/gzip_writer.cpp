#include "engine/formats/gzip/gzip_writer.h"

#include <cstring>

#include "engine/core/conversions.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/core/random_access.h"
#include "engine/formats/gzip/gzip_member.h"
#include "engine/formats/gzip/gzip_names.h"
#include "engine/zip/compress_stream.h"
#include "platform/file.h"

namespace orvix::gzip {

TGZip::TGZip(const TFormatTable& formats) : TCompBase(formats, atGZip, ".gz") { SetCompressMethod(cmDeflate); }

bool TGZip::CompressItem(TWriterItem& item, TStream32& out) {
  if (item.is_directory) return false;
  if (members_++ > 0) {
    ReportError(item.disk_path, "a gzip file holds one file", kMsgInvalidArchiveType);
    return false;
  }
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

// The one member as its header names it, with the trailer's CRC and size.
std::vector<TWrittenEntry> TGZip::ReadBack(const RandomAccessSource& archive) {
  std::vector<TWrittenEntry> entries;
  uint8_t h[10], t[8];
  if (archive.Size() < 18 || archive.ReadAt(0, h, 10) != 10 || archive.ReadAt(archive.Size() - 8, t, 8) != 8 ||
      !(h[3] & kFlagName))
    return entries;
  std::string name;
  for (int64_t at = 10; at < archive.Size() && name.size() < 4096; ++at) {
    char c;
    if (archive.ReadAt(at, &c, 1) != 1 || c == '\0') break;
    name += c;
  }
  entries.push_back({name, static_cast<int64_t>(Le32(t + 4)), Le32(t)});
  return entries;
}

std::unique_ptr<TZipCommon> MakeGZipWriter(const TFormatTable& formats) { return std::make_unique<TGZip>(formats); }

}  // namespace orvix::gzip
