#include "engine/formats/blakhole/blakhole_item_data.h"

#include <algorithm>
#include <array>

#include "engine/codecs/lzh_decoder.h"
#include "engine/core/errors.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"

namespace orvix::blakhole {
namespace {

// Archives of the first versions (made by 1 and 2) started the data's keys from the password
// alone, after the encryption header was checked, and left stored data in the clear.
constexpr uint8_t kFirstCurrentVersion = 3;

bool IsLzh(uint8_t method) { return method == kMethodFused1 || method == kMethodFused3; }

int MessageOf(codecs::LzhStatus status) {
  switch (status) {
    case codecs::LzhStatus::kBadTable:
      return kMsgBadHuffmanCode;
    case codecs::LzhStatus::kReadError:
      return kMsgUnexpectedEndOfFile;
    default:
      return kMsgCorruptInput;
  }
}

}  // namespace

int UnreadableEntry(const BhHeader& h) {
  const bool known = h.method == kMethodStored || IsLzh(h.method) || h.method == kMethodDeflateOld ||
                     h.method == kMethodDeflate;
  if (!known) return kMsgUnsupportedMethod;
  if (h.Encrypted() && h.packed < kEncryptionHeaderSize) return kMsgBadFileHeader;
  return 0;
}

BhItemData::BhItemData(TStream32& archive, const RandomAccessSource& source, const BhHeader& header)
    : archive_(archive), source_(source), header_(header) {
  data_start_ = header_.DataPosition();
  data_size_ = header_.packed;
  if (header_.Encrypted()) {
    data_start_ += kEncryptionHeaderSize;
    data_size_ -= kEncryptionHeaderSize;
  }
}

BhItemData::~BhItemData() = default;

bool BhItemData::TestPassword(const std::string& password) {
  zip::ZipCryptHeader header{};
  if (!ReadExact(source_, header_.DataPosition(), header.data(), header.size())) return false;
  const uint8_t check = zip::ZipCheckByte(0, header_.crc, header_.time);
  for (const std::string& form : zip::ZipPasswordForms(password)) {
    zip::ZipKeys keys;
    if (!zip::CheckHeader(keys, header, check, form)) continue;
    if (header_.version_made_by < kFirstCurrentVersion) keys.InitKeys(form);
    keys_ = keys;
    return true;
  }
  return false;
}

bool BhItemData::Start() {
  consumed_ = 0;
  error_ = 0;
  if (header_.Encrypted() && !keys_) {
    error_ = kMsgInvalidPassword;
    return false;
  }
  if (IsLzh(header_.method)) {
    const codecs::LzhStaticParams params =
        header_.method == kMethodFused1 ? codecs::LzhStaticParams{13, 4} : codecs::LzhStaticParams{15, 5};
    lzh_ = std::make_unique<codecs::LzhStaticDecoder>(
        params, [this](uint8_t* buf, std::size_t n) { return ReadCompressed(buf, n); }, header_.unpacked);
    return true;
  }
  std::optional<zip::ZipKeys> keys = keys_;
  if (header_.method == kMethodStored && header_.version_made_by < kFirstCurrentVersion) keys.reset();
  const uint16_t method = header_.method == kMethodStored ? zip::kMethodStored : zip::kMethodDeflate;
  try {
    if (archive_.Seek(data_start_, soFromBeginning) != data_start_) {
      error_ = kMsgUnexpectedEndOfFile;
      return false;
    }
    stream_ = std::make_unique<zip::TDecompressStream>(archive_, method, static_cast<uint64_t>(data_size_), keys,
                                                       TCopyControl{}, 0, header_.unpacked);
  } catch (const EEngineError& e) {
    error_ = e.Code();
    return false;
  }
  return true;
}

int64_t BhItemData::ReadCompressed(uint8_t* buffer, std::size_t count) {
  const auto n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), data_size_ - consumed_));
  if (n == 0) return 0;
  if (!ReadExact(source_, data_start_ + consumed_, buffer, n)) return -1;
  if (keys_) keys_->DecryptBuffer(buffer, n);
  consumed_ += static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int64_t BhItemData::Read(void* buffer, int64_t count) {
  if (error_) return -1;
  if (stream_) return stream_->Read(buffer, count);
  if (!lzh_) return -1;
  const std::size_t n = lzh_->Read(static_cast<uint8_t*>(buffer), static_cast<std::size_t>(count));
  if (n == 0 && lzh_->Status() != codecs::LzhStatus::kEnd) {
    error_ = MessageOf(lzh_->Status());
    return -1;
  }
  return static_cast<int64_t>(n);
}

int BhItemData::ErrorCode() const {
  if (error_) return error_;
  if (!stream_) return kMsgDecompressionError;
  return stream_->Status() == codecs::kInflateBufError ? kMsgCorruptInput : stream_->ErrorCode();
}

}  // namespace orvix::blakhole
