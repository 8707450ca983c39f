#include "engine/formats/lha/lha_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/codecs/lzh_encoder.h"
#include "engine/core/crc.h"
#include "engine/core/errors.h"
#include "engine/core/header_walk.h"
#include "engine/core/mask.h"
#include "engine/core/messages.h"
#include "engine/formats/lha/lha_header_writer.h"
#include "engine/formats/lha/lha_names.h"
#include "platform/dos_time.h"
#include "platform/file.h"

namespace orvix::lha {
namespace {

constexpr int64_t kChunk = 65536;
constexpr int64_t kLargestEntry = 0xFFFFFFFFll;  // the level-2 header's 32-bit sizes
constexpr uint8_t kDirectoryAttribute = 0x10;
constexpr uint16_t kUnixDirectory = 0040000;
constexpr uint16_t kUnixRegular = 0100000;
constexpr uint16_t kUnixSymlink = 0120000;

uint32_t ClampedUnixTime(int64_t t) { return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 0xFFFFFFFFll)); }

void PatchHeader(TStream32& out, int64_t at, const std::string& header) {
  const int64_t end = out.GetPosition();
  out.SetPosition(at);
  out.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  out.SetPosition(end);
}

}  // namespace

TLha::TLha(const TFormatTable& formats) : TCompBase(formats, atLha, ".lha") { SetCompressMethod(cmFrozen6); }

bool TLha::CanUpdate(TArcType detected) const { return detected == atLha || detected == atLzh; }

// Reads every header before anything is written: an archive that cannot be read to its end
// is not updated, since the entries behind the damage would be lost.
int64_t TLha::LocateFirstEntry(const RandomAccessSource& old) {
  const int64_t first = FirstHeaderPosition(old, Location().offset_start);
  old_headers_ = ReadEveryOldHeader<LhaHeader>(old, first, ReadLhaHeader);
  return first;
}

void TLha::ReadOldDirectory(const RandomAccessSource&, TWriterList& list, const TEntrySelector* drop_selector) {
  for (const LhaHeader& h : old_headers_) {
    TWriterItem item;
    item.from_archive = true;
    item.name = LhaEntryName(h, TranslateOemChar());
    const bool is_dir = !item.name.empty() && item.name.back() == '/';
    while (!item.name.empty() && item.name.back() == '/') item.name.pop_back();
    item.is_directory = is_dir;
    item.dos_date = h.level >= 2 ? platform::UnixToDosDateTime(h.time) : h.time;
    item.attributes = h.attributes;
    item.size = h.unpacked_size;
    item.old_position = h.position;
    item.state = isKeep;
    if (drop_selector && drop_selector->Select(item.name + (is_dir ? "/" : ""))) item.state = isDrop;
    auto data = std::make_unique<TLhaItemData>();
    data->header = h;
    item.data = std::move(data);
    list.Add(std::move(item));
  }
  old_headers_.clear();
}

void TLha::CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  const LhaHeader& h = static_cast<TLhaItemData&>(*item.data).header;
  CopyKeptBytes(old, h.position, h.header_size + h.data_size, out);
}

void TLha::RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  const LhaHeader& h = static_cast<TLhaItemData&>(*item.data).header;
  std::string raw(static_cast<std::size_t>(h.header_size), '\0');
  if (!ReadExact(old, h.position, raw.data(), raw.size())) throw EReadError(kMsgUnexpectedEndOfFile);
  // Level 3 (32-bit header sizes) is read but not rewritten.
  if (h.level > 2) throw E_RAISE(kMsgUnsupportedVersion, item.name);
  const std::string header = RenamedHeader(h, raw, item.name + (item.is_directory ? "/" : ""));
  if (header.empty()) throw E_RAISE(kMsgInvalidFileName, item.name);
  item.state = isRename;
  out.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  CopyKeptBytes(old, h.position + h.header_size, h.data_size, out);
}

void TLha::WriteDirectory(TWriterList&, TStream32& out) {
  const uint8_t end_mark = 0;
  out.WriteBuffer(&end_mark, 1);
}

bool TLha::StoredByType(const std::string& name) const {
  const std::string_view file = FilePart(name);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  const std::string ext = lower(std::string(file.substr(dot)));
  for (const std::string& t : StoreFilesOfType()) {
    std::string want = lower(t);
    if (!want.empty() && want.front() != '.') want.insert(want.begin(), '.');
    if (want == ext) return true;
  }
  return false;
}

uint32_t TLha::EntryUnixTime(const TWriterItem& item) const {
  switch (DateAttribute()) {
    case daSysDate:
      return ClampedUnixTime(std::time(nullptr));
    case daMaxFileDate:
      return ClampedUnixTime(platform::DosDateTimeToUnix(NewestDosDate() ? NewestDosDate() : item.dos_date));
    default:
      return ClampedUnixTime(item.mtime);
  }
}

bool TLha::CompressItem(TWriterItem& item, TStream32& out) {
  LhaNewHeader header;
  header.unix_time = EntryUnixTime(item);
  header.attributes = static_cast<uint8_t>(item.attributes & 0xFF);
  const int64_t header_at = out.GetPosition();
  if (item.is_directory || item.is_link) {
    // Folders, and links as Unix archivers store them: a folder entry named "link|target".
    std::memcpy(header.method, "-lhd-", 5);
    header.name = item.is_directory ? item.name + "/" : item.name + "|" + item.link_target;
    header.attributes = kDirectoryAttribute;
    const uint16_t type = item.is_directory ? kUnixDirectory : kUnixSymlink;
    header.unix_mode = static_cast<uint16_t>(type | (item.mode & 07777 ? item.mode & 07777 : item.is_link ? 0777 : 0755));
    const std::string bytes = Level2Header(header);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    item.written = true;
    item.written_size = 0;
    item.written_crc = 0;
    if (OnEnd) OnEnd(*this, item.name, true);
    return true;
  }
  header.name = item.name;
  header.unix_mode = static_cast<uint16_t>(kUnixRegular | (item.mode & 07777 ? item.mode & 07777 : 0644));
  if (!WriteFileData(item, out, header_at, header)) return false;  // the run cuts the partial entry off
  item.written = true;
  item.written_size = header.uncompressed_size;
  item.written_crc = header.crc;
  if (OnEnd) OnEnd(*this, item.name, true);
  return true;
}

bool TLha::WriteFileData(TWriterItem& item, TStream32& out, int64_t header_at, LhaNewHeader& header) {
  if (item.size > kLargestEntry) {
    ReportError(item.disk_path, "", kMsgFileTooLarge);
    return false;
  }
  int open_error = 0;
  platform::File file = platform::File::OpenRead(item.disk_path, &open_error);
  if (!file.IsOpen()) {
    ReportError(item.disk_path, std::strerror(open_error), kMsgErrorOpeningFile);
    return false;
  }
  THandleStream32 source(file.Fd());
  const bool compress = item.size > 0 && CompressMethod() != cmStore && !StoredByType(item.name);
  codecs::LzhEncoderParams params{14, 15, 5};  // -lh6- with a 16 KiB dictionary
  std::memcpy(header.method, "-lh6-", 5);
  if (CompressMethod() == cmFrozen5) {
    params = {13, 14, 4};
    std::memcpy(header.method, "-lh5-", 5);
  }
  std::string bytes = Level2Header(header);
  out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  const int64_t data_at = out.GetPosition();
  std::vector<uint8_t> chunk(static_cast<std::size_t>(kChunk));
  auto read_failed = [&] {
    ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
    return false;
  };

  if (compress) {
    // Compressing stops as soon as the output outgrows the file as the scan found it.
    codecs::LzhEncoder encoder(params, [&](const uint8_t* d, std::size_t n) {
      out.WriteBuffer(d, static_cast<int64_t>(n));
    });
    uint16_t crc = kCrc16Init;
    int64_t read = 0;
    bool unpackable = false;
    while (true) {
      CheckCancel();
      const int64_t n = source.Read(chunk.data(), kChunk);
      if (n < 0) return read_failed();
      if (n == 0) break;
      crc = Crc16Update(crc, chunk.data(), static_cast<std::size_t>(n));
      encoder.Write(chunk.data(), static_cast<std::size_t>(n));
      read += n;
      ItemProgress(n);
      if (read > kLargestEntry) {
        ReportError(item.disk_path, "", kMsgFileTooLarge);
        return false;
      }
      if (static_cast<int64_t>(encoder.OutputBytes()) >= std::max(item.size, read)) {
        unpackable = true;
        break;
      }
    }
    if (!unpackable) {
      encoder.Finish();
      const int64_t packed = out.GetPosition() - data_at;
      if (packed < read) {
        header.compressed_size = static_cast<uint32_t>(packed);
        header.uncompressed_size = static_cast<uint32_t>(read);
        header.crc = crc;
        PatchHeader(out, header_at, Level2Header(header));
        return true;
      }
    }
    // Not smaller: stored instead, from the start of the file again.
    out.SetSize(data_at);
    out.SetPosition(data_at);
    source.SetPosition(0);
  }

  std::memcpy(header.method, "-lh0-", 5);
  uint16_t crc = kCrc16Init;
  int64_t read = 0;
  while (true) {
    CheckCancel();
    const int64_t n = source.Read(chunk.data(), kChunk);
    if (n < 0) return read_failed();
    if (n == 0) break;
    crc = Crc16Update(crc, chunk.data(), static_cast<std::size_t>(n));
    out.WriteBuffer(chunk.data(), n);
    read += n;
    if (!compress) ItemProgress(n);
    if (read > kLargestEntry) {
      ReportError(item.disk_path, "", kMsgFileTooLarge);
      return false;
    }
  }
  header.compressed_size = header.uncompressed_size = static_cast<uint32_t>(read);
  header.crc = crc;
  PatchHeader(out, header_at, Level2Header(header));
  return true;
}

void TLha::ListArchive(const RandomAccessSource& archive) {
  LhaHeader h;
  int number = 0;
  for (int64_t pos = FirstHeaderPosition(archive, 0); !Cancelled() && ReadLhaHeader(archive, pos, h) == LhaRead::kOk;
       pos = h.NextPosition()) {
    if (OnRead) OnRead(*this, pos, ++number);
  }
}

std::vector<TWrittenEntry> TLha::ReadBack(const RandomAccessSource& archive) {
  std::vector<TWrittenEntry> entries;
  LhaHeader h;
  for (int64_t pos = FirstHeaderPosition(archive, 0); ReadLhaHeader(archive, pos, h) == LhaRead::kOk;
       pos = h.NextPosition()) {
    std::string name = LhaEntryName(h, TranslateOemChar());
    while (!name.empty() && name.back() == '/') name.pop_back();
    entries.push_back({name, h.unpacked_size, h.crc});
  }
  return entries;
}

std::unique_ptr<TZipCommon> MakeLhaWriter(const TFormatTable& formats) { return std::make_unique<TLha>(formats); }

}  // namespace orvix::lha
