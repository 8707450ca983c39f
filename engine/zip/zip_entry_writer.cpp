// One new entry: its local record, its data (deflated, or compressed with the method chosen,
// or stored when that is smaller or asked for), then the local header completed in place.
//
//   local header (30) | name | extra: [ZIP64 (20)] UT (9) [AES (11)] | [encryption header] | data
//     [| AES MAC (10)]
//
// The encryption header is the traditional 12 bytes, or an AES entry's salt and check value.
// Whether the local ZIP64 block is there is decided before the data, from the file's size;
// the central directory gets its own ZIP64 block only for the fields that need it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "engine/codecs/library_decoders.h"
#include "engine/core/conversions.h"
#include "engine/core/crc.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/zip/compress_stream.h"
#include "engine/zip/deflate_pieces.h"
#include "engine/zip/deflate_pool.h"
#include "engine/zip/decompress_stream.h"
#include "engine/zip/method_compress_stream.h"
#include "engine/zip/zip_aes.h"
#include "engine/zip/zip_aes_streams.h"
#include "engine/zip/zip_crypto.h"
#include "engine/zip/zip_writer.h"
#include "engine/zip/zip_writer_records.h"
#include "platform/dos_time.h"
#include "platform/file.h"
#include "platform/random_bytes.h"

namespace orvix::zip {
namespace {

// Below this size a file is deflated in memory first, so that storing it instead costs nothing.
constexpr int64_t kSmallFile = 257;
constexpr int64_t kChunk = TStream32::kCopyChunk;
constexpr uint32_t kUnixLink = 0120000;
constexpr uint32_t kUnixDirectory = 0040000;

uint16_t DeflateFlagBits(TDeflateType type) {
  switch (type) {
    case dtDeflateX:
      return 2;
    case dtDeflateF:
      return 4;
    default:
      return 0;
  }
}

// Reads the whole file from its start, taking the CRC: the first pass of an enciphered entry.
bool CrcPass(THandleStream32& file, uint32_t& crc, int64_t& size, const std::function<void()>& poll) {
  std::vector<uint8_t> chunk(static_cast<std::size_t>(kChunk));
  file.SetPosition(0);
  uint32_t c = kCrc32Init;
  size = 0;
  while (true) {
    int64_t n = file.Read(chunk.data(), kChunk);
    if (n < 0) return false;
    if (n == 0) break;
    c = Crc32Update(c, chunk.data(), static_cast<std::size_t>(n));
    size += n;
    poll();
  }
  crc = size == 0 ? 0 : c ^ 0xFFFFFFFFu;
  file.SetPosition(0);
  return true;
}

// The method an entry gets when it is not stored.
uint16_t CompressedMethod(TCompressMethod method) {
  switch (method) {
    case cmBzip2:
      return kMethodBzip2;
    case cmLzma:
      return kMethodLzma;
    case cmZstd:
      return kMethodZstd;
    default:
      return kMethodDeflate;
  }
}

// The version a reader needs for a method (PKWARE's application note, 4.4.3.2).
uint16_t VersionNeededFor(uint16_t method) {
  if (method == kMethodBzip2) return 46;
  if (method == kMethodLzma || method == kMethodZstd) return 63;
  return kVersionDefault;
}

uint8_t AesStrength(TEncryption encryption) {
  return encryption == enAes128 ? 1 : encryption == enAes192 ? 2 : 3;
}

// The 0x9901 block: vendor version, "AE", strength, the real method.
std::string AesExtraBlock(uint16_t version, uint8_t strength, uint16_t method) {
  const uint8_t b[] = {static_cast<uint8_t>(kAesBlockId),
                       static_cast<uint8_t>(kAesBlockId >> 8),
                       7,
                       0,
                       static_cast<uint8_t>(version),
                       static_cast<uint8_t>(version >> 8),
                       'A',
                       'E',
                       strength,
                       static_cast<uint8_t>(method),
                       static_cast<uint8_t>(method >> 8)};
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

}  // namespace

uint32_t TZip::EntryDosDate(const TWriterItem& item) const {
  switch (DateAttribute()) {
    case daSysDate:
      return platform::UnixToDosDateTime(std::time(nullptr));
    case daMaxFileDate:
      return NewestDosDate() ? NewestDosDate() : item.dos_date;
    default:
      return item.dos_date;
  }
}

bool TZip::StoredByType(const std::string& name) const {
  std::string_view file = FilePart(name);
  std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(file.substr(dot));
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  ext = lower(ext);
  for (const auto& t : StoreFilesOfType()) {
    std::string want = lower(t);
    if (!want.empty() && want.front() != '.') want.insert(want.begin(), '.');
    if (want == ext) return true;
  }
  return false;
}

TDeflateType TZip::TypeFor(const TWriterItem& item) const {
  return CompressMethod() == cmStore || StoredByType(item.name) ? dtDeflateS : DeflateType();
}

// Regular files of middle size, deflated and not enciphered, go to the workers; small files
// are deflated in memory here anyway, and enciphered ones need their CRC before the data.
void TZip::BeginItems(TWriterList& list) {
  pool_.reset();
  pool_keys_.clear();
  const int workers = workers_ > 0 ? workers_ : DefaultWorkerCount();
  if (workers <= 1 || !Password().empty() || CompressedMethod(CompressMethod()) != kMethodDeflate) return;
  for (std::size_t i = 0; i < list.Size(); ++i) {
    const TWriterItem& item = list[i];
    if (item.state != isCompress || item.is_directory || item.is_link || item.size < kSmallFile ||
        item.size > TDeflatePool::kLargestFile || TypeFor(item) == dtDeflateS)
      continue;
    if (!pool_) pool_ = std::make_unique<TDeflatePool>(workers);
    TDeflateJob job;
    job.path = item.disk_path;
    job.type = TypeFor(item);
    job.expected_size = item.size;
    pool_keys_[&item] = i;
    pool_->Add(i, std::move(job));
  }
}

void TZip::EndItems() {
  pool_.reset();
  pool_keys_.clear();
}

bool TZip::CompressItem(TWriterItem& item, TStream32& out) {
  std::unique_ptr<TDeflateJob> job;
  if (pool_) {
    auto key = pool_keys_.find(&item);
    if (key != pool_keys_.end()) job = pool_->Take(key->second);
    // A file that changed size since the scan is read again here, as it is now.
    if (job && job->ok && job->size != item.size) job.reset();
  }
  const TStoredName stored = InternalToStoredName(item.name + (item.is_directory ? "/" : ""), TNameTarget::kUtf8Flag,
                                                  '/', TranslateOemChar());
  if (stored.bytes.size() > 0xFFFF) {
    ReportError(item.disk_path, "name too long", kMsgInvalidFileName);
    return false;
  }
  const uint32_t dos = EntryDosDate(item);
  auto data = std::make_unique<TZipItemData>();
  data->name = stored.bytes;
  data->extra = ExtendedTimeBlock(item.mtime);
  data->scrambled = EncryptHeaders();
  data->local_offset = out.GetPosition();

  LocalHeader local;
  local.signature = data->scrambled ? kLocalSigScrambled : kLocalSig;
  local.version_needed = kVersionDefault;
  local.flags = stored.utf8_flag ? kFlagUtf8 : 0;
  local.method = kMethodStored;
  local.time = static_cast<uint16_t>(dos);
  local.date = static_cast<uint16_t>(dos >> 16);
  local.name_length = static_cast<uint16_t>(stored.bytes.size());

  uint32_t mode = item.mode & 0xFFFF;
  uint32_t crc = 0;
  int64_t plain_size = 0;
  bool zip64 = false;
  const int64_t after_name = data->local_offset + static_cast<int64_t>(kLocalHeaderSize) + local.name_length;

  auto write_local = [&](const std::string& extra) {
    local.extra_length = static_cast<uint16_t>(extra.size());
    const std::string record = LocalRecord(local, stored.bytes, data->scrambled) + extra;
    out.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
  };
  std::string aes_block;  // the same length in both writes of the local header
  auto local_extra = [&]() {
    if (!zip64) return data->extra + aes_block;
    const uint64_t u = static_cast<uint64_t>(plain_size), c = data->compressed_size;
    return Zip64Block(&u, &c, nullptr) + data->extra + aes_block;
  };

  if (item.is_directory) {
    if ((mode & 0170000) == 0) mode = kUnixDirectory | 0755;
    write_local(local_extra());
  } else if (item.is_link) {
    // A link's data is its target, stored.
    mode = kUnixLink | (mode & 07777 ? mode & 07777 : 0777);
    const std::string& target = item.link_target;
    crc = Crc32(target.data(), target.size());
    plain_size = static_cast<int64_t>(target.size());
    data->compressed_size = target.size();
    local.crc = crc;
    local.compressed_size = local.uncompressed_size = static_cast<uint32_t>(target.size());
    write_local(local_extra());
    out.WriteBuffer(target.data(), static_cast<int64_t>(target.size()));
  } else {
    int open_error = 0;
    platform::File file = platform::File::OpenRead(item.disk_path, &open_error);
    if (!file.IsOpen()) {
      ReportError(item.disk_path, std::strerror(open_error), kMsgErrorOpeningFile);
      return false;
    }
    THandleStream32 source(file.Fd());
    const TDeflateType type = TypeFor(item);
    const int64_t size = std::max<int64_t>(source.GetSize(), 0);
    const bool enciphered = !Password().empty() && size > 0;
    const bool aes = enciphered && Encryption() != enZipCrypto;
    const uint16_t packed_method = CompressedMethod(CompressMethod());
    // The library methods and AES may grow incompressible data more than Deflate does.
    zip64 = NeedsZip64(static_cast<uint64_t>(size)) ||
            ((aes || packed_method != kMethodDeflate) &&
             NeedsZip64(static_cast<uint64_t>(size) + static_cast<uint64_t>(size) / 32 + 4096));
    if (zip64) local.version_needed = kVersionZip64;

    // A traditionally enciphered entry needs its CRC before the data, for the encryption header.
    uint32_t first_crc = 0;
    if (enciphered && !aes) {
      int64_t first_size = 0;
      if (!CrcPass(source, first_crc, first_size, [&] {
            ItemProgress(0);
            CheckCancel();
          })) {
        ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
        return false;
      }
    }
    ZipKeys keys;
    std::optional<AesEntryCipher> cipher;
    std::string crypt_header;
    auto make_crypt_header = [&](uint32_t for_crc) {
      const ZipCryptHeader h = MakeHeader(keys, Password(), for_crc);
      crypt_header.assign(reinterpret_cast<const char*>(h.data()), h.size());
    };
    const uint8_t strength = AesStrength(Encryption());
    if (aes) {
      // salt | check value; the AES block's method and version are settled after the data.
      std::vector<uint8_t> salt(AesSaltSize(strength));
      if (!platform::FillRandomBytes(salt.data(), salt.size())) {
        ReportError(item.disk_path, std::strerror(errno), kMsgStreamReadWriteError);
        return false;
      }
      const AesKeyMaterial aes_keys = DeriveAesKeys(Password(), salt, strength);
      cipher.emplace(aes_keys);
      crypt_header.assign(salt.begin(), salt.end());
      crypt_header.append(aes_keys.check.begin(), aes_keys.check.end());
      aes_block = AesExtraBlock(kAesVersionAe1, strength, kMethodStored);
    } else if (enciphered) {
      make_crypt_header(first_crc);
    }
    auto encrypt = [&](uint8_t* bytes, std::size_t n) {
      if (cipher) {
        cipher->Encrypt(bytes, n);
      } else if (enciphered) {
        keys.EncryptBuffer(bytes, n);
      }
    };
    TEncryptingStream encrypted_out(out, encrypt);
    TStream32& sink = enciphered ? static_cast<TStream32&>(encrypted_out) : out;
    // The file to its end through a compressing stream, which then holds its CRC and size; false
    // (reported) when the file cannot be read.
    auto compress_all = [&](auto& stream) {
      std::vector<uint8_t> chunk(static_cast<std::size_t>(kChunk));
      while (true) {
        CheckCancel();
        int64_t n = source.Read(chunk.data(), kChunk);
        if (n < 0) {
          ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
          return false;
        }
        if (n == 0) break;
        stream.WriteBuffer(chunk.data(), n);
      }
      CheckCancel();
      if (!stream.Finish()) throw ECancelled();
      crc = stream.Consumed() == 0 ? 0 : stream.Crc();
      plain_size = stream.Consumed();
      return true;
    };

    if (size > 0 && type != dtDeflateS && size < kSmallFile) {
      // Small: deflated in memory, stored when the deflated form is longer than the file.
      std::vector<uint8_t> plain(static_cast<std::size_t>(kSmallFile));
      int64_t n = source.Read(plain.data(), kSmallFile);
      if (n < 0) {
        ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
        return false;
      }
      if (n == kSmallFile) {
        ReportError(item.disk_path, "the file changed while it was read", kMsgCrcFailed);
        return false;
      }
      plain.resize(static_cast<std::size_t>(n));
      plain_size = n;
      crc = n == 0 ? 0 : Crc32(plain.data(), plain.size());
      std::vector<uint8_t> packed = packed_method == kMethodDeflate
                                        ? DeflateBuffer(plain.data(), plain.size(), type)
                                        : CompressBuffer(packed_method, plain.data(), plain.size(), type);
      std::vector<uint8_t>* body = &packed;
      if (plain.size() < packed.size()) {
        body = &plain;
      } else {
        local.method = packed_method;
        if (packed_method == kMethodDeflate) local.flags |= DeflateFlagBits(type);
      }
      write_local(local_extra());
      if (enciphered) {
        out.WriteBuffer(crypt_header.data(), static_cast<int64_t>(crypt_header.size()));
        encrypt(body->data(), body->size());
      }
      out.WriteBuffer(body->data(), static_cast<int64_t>(body->size()));
      ItemProgress(plain_size);
    } else if (job) {
      if (!job->ok) {
        ReportError(item.disk_path, std::strerror(job->error), kMsgStreamReadWriteError);
        return false;
      }
      local.method = kMethodDeflate;
      local.flags |= DeflateFlagBits(type);
      write_local(local_extra());
      out.WriteBuffer(job->packed.data(), static_cast<int64_t>(job->packed.size()));
      crc = job->crc;
      plain_size = job->size;
      ItemProgress(plain_size);
      CheckCancel();
    } else if (size > 0 && type != dtDeflateS && packed_method != kMethodDeflate) {
      local.method = packed_method;
      write_local(local_extra());
      if (enciphered) out.WriteBuffer(crypt_header.data(), static_cast<int64_t>(crypt_header.size()));
      TMethodCompressStream stream(sink, packed_method, type, size);
      stream.SetCancelFlag(CancelFlag());
      stream.SetProgress([this](int64_t bytes) { ItemProgress(bytes); });
      if (!compress_all(stream)) return false;
    } else if (size > TDeflatePool::kLargestFile && type != dtDeflateS) {
      // Large: deflated in independent pieces on every worker.
      local.method = kMethodDeflate;
      local.flags |= DeflateFlagBits(type);
      write_local(local_extra());
      if (enciphered) out.WriteBuffer(crypt_header.data(), static_cast<int64_t>(crypt_header.size()));
      const TPieceResult pieces = TPieceDeflater(workers_ > 0 ? workers_ : DefaultWorkerCount(), type)
                                      .Run(source, aes ? sink : out, enciphered && !aes ? &keys : nullptr,
                                           [this](int64_t bytes) { ItemProgress(bytes); }, [this] { CheckCancel(); });
      if (!pieces.ok) {
        ReportError(item.disk_path, std::strerror(pieces.error), kMsgStreamReadWriteError);
        return false;
      }
      crc = pieces.crc;
      plain_size = pieces.size;
    } else if (size > 0 && type != dtDeflateS) {
      local.method = kMethodDeflate;
      local.flags |= DeflateFlagBits(type);
      write_local(local_extra());
      if (enciphered) out.WriteBuffer(crypt_header.data(), static_cast<int64_t>(crypt_header.size()));
      TCompressStream stream(aes ? sink : out, type);
      stream.SetContext({enciphered && !aes ? &keys : nullptr, nullptr, CancelFlag()});
      stream.SetProgress([this](int64_t bytes) { ItemProgress(bytes); });
      if (!compress_all(stream)) return false;
    } else {
      // Stored: the bytes as they are, enciphered when asked.
      write_local(local_extra());
      if (enciphered) out.WriteBuffer(crypt_header.data(), static_cast<int64_t>(crypt_header.size()));
      std::vector<uint8_t> chunk(static_cast<std::size_t>(kChunk));
      uint32_t c = kCrc32Init;
      while (true) {
        CheckCancel();
        int64_t n = source.Read(chunk.data(), kChunk);
        if (n < 0) {
          ReportError(item.disk_path, std::strerror(source.LastError()), kMsgStreamReadWriteError);
          return false;
        }
        if (n == 0) break;
        c = Crc32Update(c, chunk.data(), static_cast<std::size_t>(n));
        encrypt(chunk.data(), static_cast<std::size_t>(n));
        out.WriteBuffer(chunk.data(), n);
        plain_size += n;
        ItemProgress(n);
      }
      crc = plain_size == 0 ? 0 : c ^ 0xFFFFFFFFu;
    }

    // A file that changed while it was read: the encryption header carries the first pass's
    // CRC, and a size past what the record was laid out for cannot be written.
    if ((enciphered && !aes && crc != first_crc) || (!zip64 && NeedsZip64(static_cast<uint64_t>(plain_size)))) {
      ReportError(item.disk_path, "the file changed while it was read", kMsgCrcFailed);
      return false;
    }
    if (local.method == kMethodLzma) local.flags |= codecs::kZipLzmaEosFlag;
    local.version_needed = std::max(local.version_needed, VersionNeededFor(local.method));
    if (enciphered) local.flags |= kFlagEncrypted;
    if (aes) {
      const std::array<uint8_t, kAesMacSize> mac = cipher->Mac();
      out.WriteBuffer(mac.data(), static_cast<int64_t>(mac.size()));
      // Tiny entries are AE-2, without a CRC that would give their bytes away.
      const bool ae2 = static_cast<uint64_t>(plain_size) < kAesCrcHiddenBelow;
      aes_block = AesExtraBlock(ae2 ? kAesVersionAe2 : kAesVersionAe1, strength, local.method);
      if (ae2) crc = 0;
      local.method = kMethodAes;
      local.version_needed = std::max(local.version_needed, kAesVersionNeeded);
    }
  }

  const int64_t end = out.GetPosition();
  data->compressed_size = static_cast<uint64_t>(end - after_name - static_cast<int64_t>(local.extra_length));
  if (!zip64 && data->compressed_size >= kZip64Limit) {
    ReportError(item.disk_path, "the file changed while it was read", kMsgCrcFailed);
    return false;
  }
  data->uncompressed_size = static_cast<uint64_t>(plain_size);
  local.crc = crc;
  local.compressed_size = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(data->compressed_size);
  local.uncompressed_size = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(plain_size);
  out.SetPosition(data->local_offset);
  write_local(local_extra());
  out.SetPosition(end);
  data->extra += aes_block;

  CentralHeader& central = data->central;
  central.signature = data->scrambled ? kCentralSigScrambled : kCentralSig;
  central.version_needed = local.version_needed;
  central.version_made_by = static_cast<uint16_t>(kHostUnix << 8 | std::max<uint16_t>(30, local.version_needed));
  central.flags = local.flags;
  central.method = local.method;
  central.time = local.time;
  central.date = local.date;
  central.crc = crc;
  central.name_length = local.name_length;
  central.internal_attributes = 0;
  central.external_attributes = mode << 16 | (item.attributes & 0xFF);
  item.data = std::move(data);
  item.written = true;
  item.written_size = plain_size;
  item.written_crc = crc;
  if (OnEnd) OnEnd(*this, item.name, true);
  return true;
}

}  // namespace orvix::zip
