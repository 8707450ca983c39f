#include "engine/zip/zip_item_data.h"

#include <array>

#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/zip/zip_crypto.h"

namespace orvix::zip {
namespace {

constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr uint16_t kExtendedTimestampId = 0x5455;
constexpr uint16_t kPkwareUnixId = 0x000d;
constexpr uint16_t kInfoZipOldUnixId = 0x5855;
constexpr uint16_t kNtfsTimesId = 0x000a;
// Windows file times count 100 ns steps from 1601-01-01 UTC.
constexpr int64_t kFileTimeTicksPerSecond = 10'000'000;
constexpr int64_t kFileTimeToUnixSeconds = 11'644'473'600;

// The NTFS field: 4 reserved bytes, then tagged attributes; tag 1 (24 bytes) holds the
// modification, access and creation times.
std::optional<int64_t> NtfsModificationTime(std::span<const uint8_t> data) {
  std::size_t at = 4;
  while (at + 4 <= data.size()) {
    const uint16_t tag = Le16(data.data() + at);
    const uint16_t size = Le16(data.data() + at + 2);
    at += 4;
    if (at + size > data.size()) break;
    if (tag == 1 && size >= 8) {
      const uint64_t ticks = Le64(data.data() + at);
      if (ticks == 0) return std::nullopt;
      return static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeToUnixSeconds;
    }
    at += size;
  }
  return std::nullopt;
}

}  // namespace

ZipLocalEntry ReadLocalEntry(const RandomAccessSource& source, int64_t position, const ScrambleKeys& scramble_keys) {
  ZipLocalEntry entry;
  entry.error = kMsgBadFileHeader;
  std::array<uint8_t, kLocalHeaderSize> raw{};
  if (position < 0 || source.ReadAt(position, raw.data(), raw.size()) != static_cast<int64_t>(raw.size()))
    return entry;
  const uint32_t sig = Le32(raw.data());
  if (!IsLocalSig(sig) || (IsScrambledSig(sig) && !scramble_keys)) return entry;
  std::optional<ZipKeys> keys;
  if (IsScrambledSig(sig)) {
    keys.emplace(*scramble_keys);
    DescrambleRecord(*keys, std::span(raw).subspan(4));
  }
  entry.header = ParseLocalHeader(raw);
  entry.name.resize(entry.header.name_length);
  entry.extra.resize(entry.header.extra_length);
  const int64_t name_at = position + static_cast<int64_t>(kLocalHeaderSize);
  if (source.ReadAt(name_at, entry.name.data(), entry.name.size()) != static_cast<int64_t>(entry.name.size()) ||
      source.ReadAt(name_at + entry.header.name_length, entry.extra.data(), entry.extra.size()) !=
          static_cast<int64_t>(entry.extra.size())) {
    return entry;
  }
  if (keys) ScrambleBuffer(*keys, reinterpret_cast<uint8_t*>(entry.name.data()), entry.name.size(), true);
  entry.data_start = name_at + entry.header.name_length + entry.header.extra_length;
  entry.error = 0;
  return entry;
}

std::optional<int64_t> ExtraModificationTime(std::span<const uint8_t> extra) {
  std::optional<int64_t> extended, ntfs, unix_field;
  ForEachExtraBlock(extra, [&](uint16_t id, std::span<const uint8_t> data) {
    if (id == kExtendedTimestampId && data.size() >= 5 && (data[0] & 1)) {
      extended = Le32(data.data() + 1);
    } else if (id == kNtfsTimesId && !ntfs) {
      ntfs = NtfsModificationTime(data);
    } else if ((id == kPkwareUnixId || id == kInfoZipOldUnixId) && data.size() >= 8 && !unix_field) {
      unix_field = Le32(data.data() + 4);
    }
    return true;
  });
  if (extended) return extended;
  return ntfs ? ntfs : unix_field;
}

int UnsupportedZipEntry(uint16_t method, uint16_t flags, const AesBlock& aes) {
  if (flags & kFlagStrongEncryption) return kMsgUnsupportedMethod;
  if (method == kMethodAes && aes.present && aes.KeyBits() != 0 && aes.method != kMethodAes)
    return UnsupportedZipEntry(aes.method, flags);
  switch (method) {
    case 98:  // PPMd
    case kMethodAes:
      return kMsgUnsupportedMethod;
    default:
      return 0;
  }
}

ZipItemData::ZipItemData(TStream32& archive, const Params& params, const TCopyControl& control)
    : archive_(archive), params_(params), control_(control) {}

ZipItemData::~ZipItemData() = default;

bool ZipItemData::TestPassword(const std::string& password) {
  if (params_.aes.present) {
    // salt | check value: the check value catches most wrong passwords, the MAC the rest.
    const std::size_t salt_size = AesSaltSize(params_.aes.strength);
    std::vector<uint8_t> head(salt_size + kAesCheckSize);
    if (salt_size == 0 || params_.compressed_size < head.size() + kAesMacSize ||
        archive_.Seek(params_.data_start, soFromBeginning) != params_.data_start ||
        archive_.Read(head.data(), static_cast<int64_t>(head.size())) != static_cast<int64_t>(head.size())) {
      return false;
    }
    aes_keys_ = MatchAesPassword(ZipPasswordForms(password), std::span(head).first(salt_size),
                                 std::span(head).subspan(salt_size).first<kAesCheckSize>(), params_.aes.strength);
    return aes_keys_.has_value();
  }
  ZipCryptHeader header{};
  if (params_.compressed_size < kZipCryptHeaderSize || archive_.Seek(params_.data_start, soFromBeginning) < 0 ||
      archive_.Read(header.data(), header.size()) != static_cast<int64_t>(header.size())) {
    return false;
  }
  for (const std::string& form : ZipPasswordForms(password)) {
    ZipKeys keys;
    if (CheckHeader(keys, header, params_.check_byte, form)) {
      keys_ = keys;
      return true;
    }
  }
  return false;
}

bool ZipItemData::StartAes() {
  const uint64_t salt_size = AesSaltSize(params_.aes.strength);
  if (!aes_keys_) {
    error_ = kMsgInvalidPassword;
    return false;
  }
  const uint64_t size = params_.compressed_size - salt_size - kAesCheckSize - kAesMacSize;
  aes_stream_ = std::make_unique<TAesDecryptStream>(
      archive_, params_.data_start + static_cast<int64_t>(salt_size + kAesCheckSize), static_cast<int64_t>(size),
      *aes_keys_);
  stream_ = std::make_unique<TDecompressStream>(*aes_stream_, params_.method, size, std::nullopt, control_,
                                                params_.flags, params_.uncompressed_size);
  return true;
}

bool ZipItemData::Start() {
  const bool encrypted = params_.flags & kFlagEncrypted;
  uint64_t size = params_.compressed_size;
  int64_t start = params_.data_start;
  if (encrypted && !params_.aes.present) {
    if (!keys_ || size < kZipCryptHeaderSize) {
      error_ = kMsgInvalidPassword;
      return false;
    }
    size -= kZipCryptHeaderSize;
    start += kZipCryptHeaderSize;
  }
  try {
    if (params_.aes.present) return StartAes();
    if (archive_.Seek(start, soFromBeginning) != start) {
      error_ = kMsgUnexpectedEndOfFile;
      return false;
    }
    stream_ = std::make_unique<TDecompressStream>(archive_, params_.method, size, encrypted ? keys_ : std::nullopt,
                                                  control_, params_.flags, params_.uncompressed_size);
  } catch (const EEngineError& e) {
    error_ = e.Code();
    return false;
  }
  return true;
}

int64_t ZipItemData::Read(void* buffer, int64_t count) {
  if (!stream_) return -1;
  const int64_t n = stream_->Read(buffer, count);
  // An AES entry counts as read only once its MAC matched: a damaged entry, or a wrong
  // password that got past the check value, ends in a failure here.
  if (n == 0 && aes_stream_ && !aes_stream_->MacMatches()) {
    error_ = kMsgCrcFailed;
    return -1;
  }
  // Data that ends short of the size the headers record is not the entry they describe, even
  // when the bytes there match the CRC.
  if (n == 0 && params_.uncompressed_size >= 0 && stream_->TotalOut() != params_.uncompressed_size) {
    error_ = kMsgFileSizeDifferent;
    return -1;
  }
  return n;
}

const TCrcAccumulator* ZipItemData::RunningCrc32() const {
  return stream_ ? &stream_->Crc() : nullptr;
}

int ZipItemData::ErrorCode() const {
  if (error_) return error_;
  if (!stream_) return kMsgDecompressionError;
  // Input that runs out before the entry's compressed size: the file was cut short (a split
  // set's next volume was asked for on the way, and ends the run when it is refused).
  return stream_->Status() == codecs::kInflateBufError ? kMsgCorruptInput : stream_->ErrorCode();
}

}  // namespace orvix::zip
