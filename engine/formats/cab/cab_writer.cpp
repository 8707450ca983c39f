#include "engine/formats/cab/cab_writer.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/crc.h"
#include "engine/core/entry_info.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/formats/cab/cab_item_data.h"
#include "engine/formats/cab/cab_set.h"
#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/temp_files.h"

namespace orvix::cab {
namespace {

// A cabinet records its own size, and every offset in it, in 32 bits.
constexpr int64_t kMaxCabinet = INT64_C(0xFFFFFFFF);

// The CRC-32 of a file as it is now; false when it cannot be read whole.
bool FileCrc(const std::string& path, int64_t size, uint32_t& crc) {
  platform::File file = platform::File::OpenRead(path);
  if (!file.IsOpen()) return false;
  std::vector<uint8_t> buffer(65536);
  TCrcAccumulator acc;
  int64_t at = 0;
  while (true) {
    const int64_t n = file.ReadAt(at, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) break;
    acc.Update(buffer.data(), static_cast<std::size_t>(n));
    at += n;
  }
  crc = acc.Final();
  return at == size;
}

// Discards what libmspack decodes, keeping its CRC in the io.
class NullStream final : public TStream32 {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count; }
  const char* ClassName() const override { return "TNullStream"; }
};

}  // namespace

TMakeCab::TMakeCab(const TFormatTable& formats) : TCompBase(formats, atCab, ".cab") {
  SetCompressMethod(cmMsZip);
}

void TMakeCab::SetLzxLevel(int level) {
  lzx_level_ = std::clamp(level, 15, 21);
}

void TMakeCab::SetQuantumLevel(int level) {
  quantum_level_ = std::clamp(level, 1, 7);
}

void TMakeCab::SetQuantumMemory(int memory) {
  quantum_memory_ = std::clamp(memory, 10, 21);
}

void TMakeCab::BeginItems(TWriterList&) {
  files_.clear();
  total_ = 0;
  // No cabinet writer on this system makes LZX or Quantum; never another method instead.
  if (CompressMethod() != cmStore && CompressMethod() != cmMsZip) throw E_RAISE(kMsgUnsupportedMethod);
  // Cabinets have no encryption: a password is refused, never dropped.
  if (!Password().empty()) throw E_RAISE(kMsgUnsupportedMethod);
}

bool TMakeCab::CompressItem(TWriterItem& item, TStream32&) {
  CheckCancel();
  // Cabinets hold files only: a folder is implied by the files in it.
  if (item.is_directory) return true;
  // Nor can they hold a link.
  if (item.is_link) {
    ReportError(item.disk_path, "", kMsgUnknownFileType);
    return false;
  }
  if (item.size > kCabMaxFolderBytes || AddToTotal(total_, item.size) > kMaxCabinet) {
    ReportError(item.disk_path, "", kMsgMaxFileSizeExceeded);
    return false;
  }
  uint32_t crc = 0;
  // Only a move deletes the source, after checking the cabinet against this CRC.
  if (Switch() == swMove && !FileCrc(item.disk_path, item.size, crc)) {
    ReportError(item.disk_path, "", kMsgErrorOpeningFile);
    return false;
  }
  files_.push_back({item.disk_path, item.name, item.size, item.mtime, item.attributes & 0x27});
  total_ += item.size;
  item.written = true;
  item.written_size = item.size;
  item.written_crc = crc;
  ItemProgress(item.size);
  return true;
}

void TMakeCab::WriteDirectory(TWriterList&, TStream32& out) {
  const std::string path = MakeTempFileName(TempDir());
  if (path.empty()) throw EFOpenError(kMsgErrorOpeningFile);
  std::string why;
  const bool built = BuildCabinet(files_, CompressMethod() == cmMsZip, path, why);
  platform::File file = platform::File::OpenRead(path);
  platform::RemoveFile(path);
  if (!built) {
    ReportError(ArchiveFile(), why, kMsgWriteError);
    throw EWriteError(kMsgWriteError);
  }
  if (!file.IsOpen()) throw EFOpenError(kMsgErrorOpeningFile);
  if (file.Size() > kMaxCabinet) throw E_RAISE(kMsgMaxFileSizeExceeded);
  std::vector<uint8_t> chunk(static_cast<std::size_t>(TStream32::kCopyChunk));
  for (int64_t at = 0;;) {
    const int64_t n = file.ReadAt(at, chunk.data(), chunk.size());
    if (n < 0) throw EReadError(kMsgUnexpectedEndOfFile);
    if (n == 0) break;
    out.WriteBuffer(chunk.data(), n);
    at += n;
  }
}

// The committed cabinet decoded file by file: what a move checks before deleting sources.
std::vector<TWrittenEntry> TMakeCab::ReadBack(const RandomAccessSource&) {
  std::vector<TWrittenEntry> entries;
  CabSet set;
  if (!set.Open(ArchiveFile(), false, 0)) return entries;
  NullStream sink;
  CabIo& io = set.Io();
  for (mscabd_file* f = set.First()->files; f; f = f->next) {
    io.sink = &sink;
    io.sink_crc.Reset();
    io.sink_bytes = 0;
    io.sink_failed = false;
    if (set.Decompressor()->extract(set.Decompressor(), f, kCabSinkName) != MSPACK_ERR_OK) continue;
    std::string name = f->filename ? f->filename : "";
    std::replace(name.begin(), name.end(), '\\', '/');
    entries.push_back({name, io.sink_bytes, io.sink_crc.Final()});
  }
  io.sink = nullptr;
  return entries;
}

std::unique_ptr<TZipCommon> MakeCabWriter(const TFormatTable& formats) {
  return std::make_unique<TMakeCab>(formats);
}

}  // namespace orvix::cab
