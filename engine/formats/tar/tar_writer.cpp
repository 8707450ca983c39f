#include "engine/formats/tar/tar_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <optional>

#include "engine/core/conversions.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/formats/tar/tar_header.h"
#include "engine/formats/tar/tar_header_writer.h"
#include "engine/zip/compress_stream.h"
#include "platform/file.h"
#include "platform/file_owner.h"

namespace orvix::tar {
namespace {

constexpr int64_t kRecord = 10240;  // archives end on a multiple of this
constexpr int64_t kChunk = 1 << 16;

// An old member: where its group of blocks lies, and what a rename needs of it.
struct TTarItemData final : TWriterItemData {
  int64_t group = 0, header = 0, end = 0;
  bool pax = false;  // its metadata has pax records, which a rename cannot rewrite
};

std::string InternalName(const std::string& stored) {
  return StoredNameToInternal(stored, {TNameCharset::kUtf8, false}, false);
}

}  // namespace

TTar::TTar(const TFormatTable& formats) : TCompBase(formats, atTar, ".tar") { SetCompressMethod(cmTarred); }

TTar::~TTar() = default;

bool TTar::Gzipped() const {
  if (CompressMethod() == cmTarGzip) return true;
  const std::optional<TNewArchiveKind> kind = Formats().NewArchiveKind(ArchiveFile());
  return kind && kind->gzipped;
}

// A .tar.gz is inflated by nobody here: updating one is refused rather than rebuilt from the
// new files alone.
bool TTar::CanUpdate(TArcType detected) const { return detected == atTar && !Gzipped(); }

int64_t TTar::LocateFirstEntry(const RandomAccessSource& old) {
  start_ = std::max<int64_t>(Location().offset_start, 0);
  // The whole archive must read before anything is written.
  TarReader reader(old, start_);
  TarMember m;
  TarStep step;
  while ((step = reader.Next(m)) == TarStep::kMember) CheckCancel();
  if (step != TarStep::kEnd) RefuseDamagedArchive();
  return start_;
}

void TTar::ReadOldDirectory(const RandomAccessSource& old, TWriterList& list, const TEntrySelector* drop_selector) {
  TarReader reader(old, start_);
  TarMember m;
  while (reader.Next(m) == TarStep::kMember) {
    TWriterItem item;
    item.from_archive = true;
    item.name = InternalName(m.name);
    item.is_directory = m.type == '5' || m.type == 'D';
    while (item.name.size() > 1 && item.name.back() == '/') item.name.pop_back();
    item.size = static_cast<int64_t>(std::min<uint64_t>(m.unpacked, INT64_MAX));
    item.mtime = m.mtime;
    item.mode = m.mode;
    item.old_position = m.group;
    item.state = isKeep;
    if (drop_selector && drop_selector->Select(item.name + (item.is_directory ? "/" : ""))) item.state = isDrop;
    auto data = std::make_unique<TTarItemData>();
    data->group = m.group;
    data->header = m.header;
    data->end = m.end;
    // Metadata blocks other than GNU long names (pax records) sit between group and header.
    for (int64_t at = m.group; at < m.header;) {
      uint8_t h[kTarBlock];
      if (old.ReadAt(at, h, kTarBlock) != static_cast<int64_t>(kTarBlock)) RefuseDamagedArchive();
      uint64_t size = 0;
      ParseNumber({h + 124, 12}, size);
      if (h[156] != 'L' && h[156] != 'K') data->pax = true;
      at += static_cast<int64_t>(kTarBlock + (size + kTarBlock - 1) / kTarBlock * kTarBlock);
    }
    item.data = std::move(data);
    list.Add(std::move(item));
  }
}

void TTar::BeginItems(TWriterList&) {
  gzip_.reset();
  gzip_started_ = false;
  written_ = 0;
}

void TTar::EndItems() { gzip_.reset(); }

TStream32& TTar::Sink(TStream32& out) {
  if (!Gzipped()) return out;
  if (!gzip_started_) {
    // RFC 1952: no name (the archive's own names it), no time, OS 3 (Unix).
    static constexpr uint8_t kHeader[10] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    out.WriteBuffer(kHeader, sizeof kHeader);
    gzip_ = std::make_unique<zip::TCompressStream>(out, DeflateType());
    gzip_->SetContext({nullptr, nullptr, CancelFlag()});
    gzip_started_ = true;
  }
  return *gzip_;
}

void TTar::Write(TStream32& out, const void* data, int64_t size) {
  Sink(out).WriteBuffer(data, size);
  written_ += size;
}

bool TTar::CompressItem(TWriterItem& item, TStream32& out) {
  TarHeaderFields f;
  f.name = InternalToStoredName(item.name, TNameTarget::kUtf8Native, '/', TranslateOemChar()).bytes;
  f.mode = item.mode & 07777;
  f.mtime = DateAttribute() == daSysDate ? static_cast<int64_t>(std::time(nullptr)) : item.mtime;
  if (!root_owner_) {
    if (const std::optional<platform::FileOwner> owner = platform::OwnerOf(item.disk_path)) {
      f.uid = owner->uid;
      f.gid = owner->gid;
      f.user = owner->user;
      f.group = owner->group;
    }
  } else {
    f.user = f.group = "root";
  }

  if (item.is_directory) {
    f.type = '5';
    f.name += "/";
    if (f.mode == 0) f.mode = 0755;
    const std::string group = TarHeaderGroup(f);
    Write(out, group.data(), static_cast<int64_t>(group.size()));
  } else if (item.is_link) {
    f.type = '2';
    f.link = InternalToStoredName(item.link_target, TNameTarget::kUtf8Native, '/', false).bytes;
    if (f.mode == 0) f.mode = 0777;
    const std::string group = TarHeaderGroup(f);
    Write(out, group.data(), static_cast<int64_t>(group.size()));
  } else {
    int open_error = 0;
    platform::File file = platform::File::OpenRead(item.disk_path, &open_error);
    if (!file.IsOpen()) {
      ReportError(item.disk_path, std::strerror(open_error), kMsgErrorOpeningFile);
      return false;
    }
    THandleStream32 source(file.Fd());
    const int64_t size = std::max<int64_t>(source.GetSize(), 0);
    f.size = static_cast<uint64_t>(size);
    const std::string group = TarHeaderGroup(f);
    Write(out, group.data(), static_cast<int64_t>(group.size()));
    // Exactly the size the header gives, whatever the file does meanwhile: a file that grew
    // is cut there, one that shrank is filled with zeros, so every later member stays in
    // place. Either way the member is reported.
    std::vector<uint8_t> chunk(static_cast<std::size_t>(kChunk));
    int64_t left = size;
    bool changed = false;
    while (left > 0) {
      CheckCancel();
      int64_t n = source.Read(chunk.data(), std::min<int64_t>(left, kChunk));
      if (n < 0) {
        // Nothing can be taken back from the stream: the header promised these bytes.
        ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
        n = 0;
      }
      if (n == 0) {
        changed = true;
        n = std::min<int64_t>(left, kChunk);
        std::fill_n(chunk.begin(), n, 0);
      }
      Write(out, chunk.data(), n);
      left -= n;
      ItemProgress(n);
    }
    uint8_t extra;
    if (!changed && source.Read(&extra, 1) > 0) changed = true;
    if (changed) ReportError(item.disk_path, "the file changed while it was read", kMsgFileSizeDifferent);
    const int64_t pad = (static_cast<int64_t>(kTarBlock) - size % static_cast<int64_t>(kTarBlock)) % static_cast<int64_t>(kTarBlock);
    if (pad) {
      std::fill_n(chunk.begin(), pad, 0);
      Write(out, chunk.data(), pad);
    }
  }
  item.written = true;
  item.written_size = item.is_directory || item.is_link ? 0 : static_cast<int64_t>(f.size);
  item.written_crc = 0;  // tar members carry no CRC
  if (OnEnd) OnEnd(*this, item.name, true);
  return true;
}

void TTar::CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  const auto& data = static_cast<const TTarItemData&>(*item.data);
  CopyKeptBytes(old, data.group, data.end - data.group, Sink(out));
  written_ += data.end - data.group;
}

// A new header group with the new name; the data and the rest of the old header follow.
void TTar::RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  const auto& data = static_cast<const TTarItemData&>(*item.data);
  if (data.pax) throw E_RAISE(kMsgInvalidArchiveType, "a member with pax records cannot be renamed");
  uint8_t h[kTarBlock];
  if (old.ReadAt(data.header, h, kTarBlock) != static_cast<int64_t>(kTarBlock)) throw EReadError(kMsgUnexpectedEndOfFile);
  TarHeaderFields f;
  f.name = InternalToStoredName(item.name, TNameTarget::kUtf8Native, '/', TranslateOemChar()).bytes;
  if (item.is_directory) f.name += "/";
  f.type = h[156] ? static_cast<char>(h[156]) : '0';
  uint64_t v = 0;
  ParseNumber({h + 100, 8}, v);
  f.mode = static_cast<uint32_t>(v);
  ParseNumber({h + 108, 8}, v);
  f.uid = static_cast<uint32_t>(v);
  ParseNumber({h + 116, 8}, v);
  f.gid = static_cast<uint32_t>(v);
  ParseNumber({h + 124, 12}, f.size);
  ParseNumber({h + 136, 12}, v);
  f.mtime = static_cast<int64_t>(v);
  f.user.assign(reinterpret_cast<const char*>(h + 265), strnlen(reinterpret_cast<const char*>(h + 265), 32));
  f.group.assign(reinterpret_cast<const char*>(h + 297), strnlen(reinterpret_cast<const char*>(h + 297), 32));
  // A long link target was in a 'K' block of the old group; it is read again from there.
  TarReader reader(old, data.group);
  TarMember m;
  if (reader.Next(m) != TarStep::kMember) throw EReadError(kMsgBadFileHeader);
  f.link = m.link;
  std::string group = TarHeaderGroup(f);
  // An old GNU sparse header keeps its map (from 386) as it was.
  if (f.type == 'S') std::copy(h + 345, h + kTarBlock, group.end() - static_cast<std::ptrdiff_t>(kTarBlock - 345));
  unsigned sum = 0;
  const std::size_t at = group.size() - kTarBlock;
  std::fill_n(group.begin() + static_cast<std::ptrdiff_t>(at + 148), 8, ' ');
  for (std::size_t i = 0; i < kTarBlock; ++i) sum += static_cast<uint8_t>(group[at + i]);
  std::snprintf(&group[at + 148], 8, "%06o", sum);
  group[at + 155] = ' ';
  Write(out, group.data(), static_cast<int64_t>(group.size()));
  const int64_t rest = data.header + static_cast<int64_t>(kTarBlock);
  CopyKeptBytes(old, rest, data.end - rest, Sink(out));
  written_ += data.end - rest;
  item.state = isRename;
}

// Two zero blocks end the archive, then zeros up to the record size.
void TTar::WriteDirectory(TWriterList&, TStream32& out) {
  std::vector<uint8_t> zeros(static_cast<std::size_t>(kRecord + 2 * kTarBlock), 0);
  int64_t tail = 2 * static_cast<int64_t>(kTarBlock);
  tail += (kRecord - (written_ + tail) % kRecord) % kRecord;
  Write(out, zeros.data(), tail);
  if (gzip_) {
    if (!gzip_->Finish()) throw ECancelled();
    uint8_t trailer[8];
    PutLe32(trailer, gzip_->Crc());
    PutLe32(trailer + 4, static_cast<uint32_t>(gzip_->Consumed()));
    gzip_.reset();
    out.WriteBuffer(trailer, sizeof trailer);
  }
}

void TTar::ListArchive(const RandomAccessSource& archive) {
  TarReader reader(archive, std::max<int64_t>(Location().offset_start, 0));
  TarMember m;
  int number = 0;
  while (!Cancelled() && reader.Next(m) == TarStep::kMember) {
    if (OnRead) OnRead(*this, m.header, ++number);
  }
}

std::vector<TWrittenEntry> TTar::ReadBack(const RandomAccessSource& archive) {
  std::vector<TWrittenEntry> entries;
  if (Gzipped()) return entries;
  TarReader reader(archive, 0);
  TarMember m;
  while (reader.Next(m) == TarStep::kMember) {
    std::string name = InternalName(m.name);
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    entries.push_back({name, static_cast<int64_t>(std::min<uint64_t>(m.unpacked, INT64_MAX)), 0});
  }
  return entries;
}

std::unique_ptr<TZipCommon> MakeTarWriter(const TFormatTable& formats) { return std::make_unique<TTar>(formats); }

}  // namespace orvix::tar
