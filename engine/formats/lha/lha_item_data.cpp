#include "engine/formats/lha/lha_item_data.h"

#include <algorithm>
#include <cstring>

#include "engine/core/messages.h"

namespace orvix::lha {
namespace {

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

LhaItemData::LhaItemData(const RandomAccessSource& archive, int64_t data_start, int64_t data_size, LhaMethod method,
                         int64_t unpacked_size)
    : archive_(&archive),
      data_start_(data_start),
      data_size_(data_size),
      method_(method),
      unpacked_size_(unpacked_size) {}

LhaItemData::LhaItemData(std::string link_target) : link_target_(std::move(link_target)), is_link_(true) {}

bool LhaItemData::Start() {
  consumed_ = 0;
  error_ = 0;
  if (is_link_ || method_ == LhaMethod::kStored) return true;
  decoder_ = MakeLhaDecoder(
      method_, [this](uint8_t* buf, std::size_t n) { return ReadCompressed(buf, n); },
      static_cast<uint64_t>(std::max<int64_t>(unpacked_size_, 0)));
  if (!decoder_) {
    error_ = kMsgUnsupportedMethod;
    return false;
  }
  return true;
}

int64_t LhaItemData::ReadCompressed(uint8_t* buffer, std::size_t count) {
  const auto n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(count), data_size_ - consumed_));
  if (n == 0) return 0;
  const int64_t got = archive_->ReadAt(data_start_ + consumed_, buffer, n);
  if (got != static_cast<int64_t>(n)) return -1;
  consumed_ += got;
  return got;
}

int64_t LhaItemData::Read(void* buffer, int64_t count) {
  if (error_) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  if (is_link_) {
    const auto n = static_cast<std::size_t>(
        std::min<int64_t>(count, static_cast<int64_t>(link_target_.size()) - consumed_));
    std::memcpy(out, link_target_.data() + consumed_, n);
    consumed_ += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
  }
  if (!decoder_) {
    const int64_t n = ReadCompressed(out, static_cast<std::size_t>(count));
    if (n < 0) error_ = kMsgUnexpectedEndOfFile;
    return error_ ? -1 : n;
  }
  const std::size_t n = decoder_->Read(out, static_cast<std::size_t>(count));
  if (n == 0 && decoder_->Status() != codecs::LzhStatus::kEnd) {
    error_ = MessageOf(decoder_->Status());
    return -1;
  }
  return static_cast<int64_t>(n);
}

}  // namespace orvix::lha
