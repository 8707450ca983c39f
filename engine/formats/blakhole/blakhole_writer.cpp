#include "engine/formats/blakhole/blakhole_writer.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/codecs/lzh_encoder.h"
#include "engine/core/conversions.h"
#include "engine/core/crc.h"
#include "engine/core/errors.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"
#include "engine/core/stored_name.h"
#include "engine/formats/blakhole/blakhole_listing.h"
#include "engine/zip/compress_stream.h"
#include "engine/zip/zip_crypto.h"
#include "platform/dos_time.h"
#include "platform/file.h"

namespace orvix::blakhole {
namespace {

constexpr int64_t kChunk = 65536;
// Sizes are 32-bit, and an encrypted entry's packed size counts the encryption header too.
constexpr int64_t kLargestEntry = 0xFFFFFFFFll - kEncryptionHeaderSize;
// The total header length (37 + name + extra) is a 16-bit field.
constexpr std::size_t kLongestHeader = 0xFFFF;
// The fused method's encoder: a 16 KiB dictionary (read back with the 32 KiB decoder of method 3).
constexpr codecs::LzhEncoderParams kFuseParams{14, 15, 5};

// The strength the flags carry for deflated and fused entries (bits 1-2).
uint8_t StrengthFlags(TDeflateType type) {
  switch (type) {
    case dtDeflateX:
      return 2;
    case dtDeflateF:
      return 4;
    case dtDeflateS:
      return 6;
    default:
      return 0;
  }
}

std::string StoredNameBytes(const std::string& name, bool translate_oem) {
  return InternalToStoredName(name, TNameTarget::kUtf8Native, '/', translate_oem).bytes;
}

enum class Packed : uint8_t { kSmaller, kNotSmaller, kReadFailed };

}  // namespace

TBlakHole::TBlakHole(const TFormatTable& formats) : TCompBase(formats, atBh, ".bh") { SetCompressMethod(cmDeflate); }

bool TBlakHole::CanUpdate(TArcType detected) const { return detected == atBh; }

// Every header is read before anything is written: an archive that cannot be read to its end
// is not updated, since the entries behind the damage would be lost.
int64_t TBlakHole::LocateFirstEntry(const RandomAccessSource& old) {
  const int64_t first = std::max<int64_t>(Location().offset_start, 0);
  old_headers_ = ReadEveryOldHeader<BhHeader>(old, first, ReadBhHeader);
  return first;
}

void TBlakHole::ReadOldDirectory(const RandomAccessSource&, TWriterList& list, const TEntrySelector* drop_selector) {
  for (const BhHeader& h : old_headers_) {
    TWriterItem item;
    item.from_archive = true;
    item.name = BhEntryName(h, TranslateOemChar());
    while (!item.name.empty() && item.name.back() == '/') item.name.pop_back();
    item.is_directory = (h.attributes & kAttrDirectory) != 0;
    item.dos_date = h.time;
    item.attributes = h.attributes;
    item.size = h.unpacked;
    item.old_position = h.position;
    item.state = isKeep;
    if (drop_selector && drop_selector->Select(item.name + (item.is_directory ? "/" : ""))) item.state = isDrop;
    auto data = std::make_unique<TBhItemData>();
    data->header = h;
    item.data = std::move(data);
    list.Add(std::move(item));
  }
  old_headers_.clear();
}

// Another method or cipher than the format has is refused, never replaced by one it has.
void TBlakHole::BeginItems(TWriterList&) {
  const TCompressMethod m = CompressMethod();
  if (m != cmStore && m != cmDeflate && m != cmFuse) throw E_RAISE(kMsgUnsupportedMethod);
  if (!Password().empty() && Encryption() != enZipCrypto) throw E_RAISE(kMsgUnsupportedMethod);
}

void TBlakHole::CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  const BhHeader& h = static_cast<TBhItemData&>(*item.data).header;
  CopyKeptBytes(old, h.position, h.NextPosition() - h.position, out);
}

// The old header's bytes stay as they were but for the two lengths; the extra field and the
// data follow unchanged.
void TBlakHole::RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  const BhHeader& h = static_cast<TBhItemData&>(*item.data).header;
  const std::string name = StoredNameBytes(item.name, TranslateOemChar());
  if (kHeaderSize + name.size() + h.extra_size > kLongestHeader) throw E_RAISE(kMsgInvalidFileName, item.name);
  uint8_t fixed[kHeaderSize];
  if (!ReadExact(old, h.position, fixed, sizeof fixed)) throw EReadError(kMsgUnexpectedEndOfFile);
  PutLe16(fixed + 4, static_cast<uint16_t>(kHeaderSize + name.size() + h.extra_size));
  PutLe16(fixed + 33, static_cast<uint16_t>(name.size()));
  item.state = isRename;
  out.WriteBuffer(fixed, sizeof fixed);
  out.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
  const int64_t extra_at = h.position + static_cast<int64_t>(kHeaderSize + h.name.size());
  CopyKeptBytes(old, extra_at, h.NextPosition() - extra_at, out);
}

void TBlakHole::WriteDirectory(TWriterList&, TStream32&) {}

uint32_t TBlakHole::EntryDosDate(const TWriterItem& item) const {
  switch (DateAttribute()) {
    case daSysDate:
      return platform::UnixToDosDateTime(std::time(nullptr));
    case daMaxFileDate:
      return NewestDosDate() ? NewestDosDate() : item.dos_date;
    default:
      return item.dos_date;
  }
}

bool TBlakHole::CompressItem(TWriterItem& item, TStream32& out) {
  // The format has no kind of entry for a link.
  if (item.is_link) {
    ReportError(item.disk_path, "", kMsgUnknownFileType);
    return false;
  }
  auto data = std::make_unique<TBhItemData>();
  BhHeader& h = data->header;
  h.name = StoredNameBytes(item.name, TranslateOemChar());
  if (kHeaderSize + h.name.size() > kLongestHeader) {
    ReportError(item.disk_path, "name too long", kMsgInvalidFileName);
    return false;
  }
  h.position = out.GetPosition();
  h.fixed_size = kHeaderSize;
  h.total_size = static_cast<uint16_t>(kHeaderSize + h.name.size());
  h.version_made_by = kVersionMadeBy;
  h.version_needed = kVersionNeeded;
  h.time = EntryDosDate(item);
  h.attributes = static_cast<uint16_t>(item.attributes & 0xFFFF);
  h.method = kMethodStored;
  if (item.is_directory) {
    h.attributes |= kAttrDirectory;
    const std::string bytes = BhHeaderBytes(h);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  } else if (!WriteFileData(item, out, h)) {
    return false;  // the run cuts the partial entry off
  }
  item.written = true;
  item.written_size = h.unpacked;
  item.written_crc = h.crc;
  item.data = std::move(data);
  if (OnEnd) OnEnd(*this, item.name, true);
  return true;
}

//   header (37) | name | [encryption header (12)] | data
//
// The header goes out first with the method and sizes still open and is completed in place
// once the data are written. An encrypted entry needs the file's CRC for its encryption header
// before the data, so the file is read twice; a file that changed in between is refused.
bool TBlakHole::WriteFileData(TWriterItem& item, TStream32& out, BhHeader& h) {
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
  std::vector<uint8_t> chunk(static_cast<std::size_t>(kChunk));
  auto read_failed = [&] {
    ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
    return false;
  };
  auto too_large = [&] {
    ReportError(item.disk_path, "", kMsgFileTooLarge);
    return false;
  };

  bool encrypt = !Password().empty() && std::max<int64_t>(source.GetSize(), 0) > 0;
  uint32_t first_crc = 0;
  if (encrypt) {
    uint32_t c = kCrc32Init;
    int64_t size = 0;
    for (int64_t n; (n = source.Read(chunk.data(), kChunk)) != 0;) {
      if (n < 0) return read_failed();
      c = Crc32Update(c, chunk.data(), static_cast<std::size_t>(n));
      size += n;
      if (size > kLargestEntry) return too_large();
      ItemProgress(0);
      CheckCancel();
    }
    first_crc = c ^ 0xFFFFFFFFu;
    // An empty file is never encrypted: there would be nothing but the encryption header.
    encrypt = size > 0;
    source.SetPosition(0);
  }

  const std::string provisional = BhHeaderBytes(h);
  out.WriteBuffer(provisional.data(), static_cast<int64_t>(provisional.size()));
  zip::ZipKeys keys;
  if (encrypt) {
    const zip::ZipCryptHeader crypt = zip::MakeHeader(keys, Password(), first_crc);
    out.WriteBuffer(crypt.data(), static_cast<int64_t>(crypt.size()));
  }
  const zip::ZipKeys keys_after_header = keys;
  const int64_t data_at = out.GetPosition();
  const int64_t size = std::max<int64_t>(source.GetSize(), 0);
  const bool compress =
      size > 0 && CompressMethod() != cmStore && !StoredByType(item.name, StoreFilesOfType());
  const bool fuse = CompressMethod() == cmFuse;

  uint32_t crc = 0;
  int64_t read = 0;
  Packed packed = Packed::kNotSmaller;
  if (compress && fuse) {
    std::vector<uint8_t> scratch;
    codecs::LzhEncoder encoder(kFuseParams, [&](const uint8_t* d, std::size_t n) {
      scratch.assign(d, d + n);
      if (encrypt) keys.EncryptBuffer(scratch.data(), n);
      out.WriteBuffer(scratch.data(), static_cast<int64_t>(n));
    });
    uint32_t c = kCrc32Init;
    packed = Packed::kSmaller;
    while (true) {
      CheckCancel();
      const int64_t n = source.Read(chunk.data(), kChunk);
      if (n < 0) return read_failed();
      if (n == 0) break;
      c = Crc32Update(c, chunk.data(), static_cast<std::size_t>(n));
      encoder.Write(chunk.data(), static_cast<std::size_t>(n));
      read += n;
      ItemProgress(n);
      if (read > kLargestEntry) return too_large();
      // Unpackable: the output already outgrew the file.
      if (static_cast<int64_t>(encoder.OutputBytes()) >= std::max(size, read)) {
        packed = Packed::kNotSmaller;
        break;
      }
    }
    if (packed == Packed::kSmaller) {
      encoder.Finish();
      crc = c ^ 0xFFFFFFFFu;
      h.method = kMethodFused3;
    }
  } else if (compress) {
    zip::TCompressStream stream(out, DeflateType());
    stream.SetContext({encrypt ? &keys : nullptr, nullptr, CancelFlag()});
    stream.SetProgress([this](int64_t bytes) { ItemProgress(bytes); });
    packed = Packed::kSmaller;
    while (true) {
      CheckCancel();
      const int64_t n = source.Read(chunk.data(), kChunk);
      if (n < 0) return read_failed();
      if (n == 0) break;
      stream.WriteBuffer(chunk.data(), n);
      if (stream.Consumed() > kLargestEntry) return too_large();
      if (stream.Produced() >= std::max(size, stream.Consumed())) {
        packed = Packed::kNotSmaller;
        break;
      }
    }
    if (packed == Packed::kSmaller) {
      CheckCancel();
      if (!stream.Finish()) throw ECancelled();
      crc = stream.Crc();
      read = stream.Consumed();
      h.method = kMethodDeflate;
    }
  }
  if (packed == Packed::kSmaller && out.GetPosition() - data_at >= read) packed = Packed::kNotSmaller;

  if (packed != Packed::kSmaller) {
    // Stored: the file again from its start, enciphered from the state after the encryption header.
    out.SetSize(data_at);
    out.SetPosition(data_at);
    source.SetPosition(0);
    keys = keys_after_header;
    h.method = kMethodStored;
    uint32_t c = kCrc32Init;
    read = 0;
    while (true) {
      CheckCancel();
      const int64_t n = source.Read(chunk.data(), kChunk);
      if (n < 0) return read_failed();
      if (n == 0) break;
      c = Crc32Update(c, chunk.data(), static_cast<std::size_t>(n));
      if (encrypt) keys.EncryptBuffer(chunk.data(), static_cast<std::size_t>(n));
      out.WriteBuffer(chunk.data(), n);
      read += n;
      if (!compress) ItemProgress(n);
      if (read > kLargestEntry) return too_large();
    }
    crc = c ^ 0xFFFFFFFFu;
  }
  if (read == 0) crc = 0;
  if (encrypt && crc != first_crc) {
    ReportError(item.disk_path, "the file changed while it was read", kMsgCrcFailed);
    return false;
  }

  const int64_t end = out.GetPosition();
  h.packed = static_cast<uint32_t>(end - (data_at - (encrypt ? kEncryptionHeaderSize : 0)));
  h.unpacked = static_cast<uint32_t>(read);
  h.crc = crc;
  h.flags = static_cast<uint8_t>((encrypt ? kFlagEncrypted : 0) |
                                 (h.method == kMethodStored ? 0 : StrengthFlags(DeflateType())));
  const std::string completed = BhHeaderBytes(h);
  out.SetPosition(h.position);
  out.WriteBuffer(completed.data(), static_cast<int64_t>(kHeaderSize));
  out.SetPosition(end);
  return true;
}

void TBlakHole::ListArchive(const RandomAccessSource& archive) {
  BhHeader h;
  int number = 0;
  for (int64_t pos = std::max<int64_t>(Location().offset_start, 0);
       !Cancelled() && ReadBhHeader(archive, pos, h) == BhRead::kOk; pos = h.NextPosition()) {
    if (OnRead) OnRead(*this, pos, ++number);
  }
}

std::vector<TWrittenEntry> TBlakHole::ReadBack(const RandomAccessSource& archive) {
  std::vector<TWrittenEntry> entries;
  BhHeader h;
  for (int64_t pos = 0; ReadBhHeader(archive, pos, h) == BhRead::kOk; pos = h.NextPosition()) {
    std::string name = BhEntryName(h, TranslateOemChar());
    while (!name.empty() && name.back() == '/') name.pop_back();
    entries.push_back({name, h.unpacked, h.crc});
  }
  return entries;
}

void TBlakHole::ReportWritten(const TWriterList& list) {
  int index = 0;
  for (const TWriterItem& item : list.Items()) {
    ++index;
    if (item.state != isCompress || !item.data || Cancelled()) continue;
    const BhHeader& h = static_cast<const TBhItemData&>(*item.data).header;
    TEntryInfo& e = WrittenEntryToFill();
    e = BhEntryInfo(h, item.name, ArcType());
    e.volume_name = ArchiveFile();
    OnRead(*this, h.position, index);
  }
}

std::unique_ptr<TZipCommon> MakeBlakHoleWriter(const TFormatTable& formats) {
  return std::make_unique<TBlakHole>(formats);
}

}  // namespace orvix::blakhole
