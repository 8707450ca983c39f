// Memory-block streams.
#include "engine/core/memory_stream32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/messages.h"

namespace orvix {

int64_t TCustomMemoryStream32::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= size_) return 0;
  int64_t n = std::min({count, size_ - position_, kMaxTransfer});
  std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

int64_t TCustomMemoryStream32::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? position_ : size_;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

TMemoryStream32::~TMemoryStream32() {
  std::free(data_);
}

void TMemoryStream32::Reserve(int64_t needed) {
  if (needed <= capacity_) return;
  int64_t grown = capacity_ + capacity_ / 2;
  int64_t target = std::max(needed, grown);
  if (target > INT64_MAX - kGranule) throw EStreamError(kMsgMemoryStreamFull);
  target = (target + kGranule - 1) / kGranule * kGranule;
  if (static_cast<uint64_t>(target) > SIZE_MAX) throw EStreamError(kMsgMemoryStreamFull);
  void* block = std::realloc(data_, static_cast<std::size_t>(target));
  if (!block) throw EStreamError(kMsgMemoryStreamFull);
  data_ = static_cast<unsigned char*>(block);
  capacity_ = target;
}

int64_t TMemoryStream32::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  count = std::min(count, kMaxTransfer);
  if (position_ > INT64_MAX - count) throw EStreamError(kMsgMemoryStreamFull);
  int64_t end = position_ + count;
  if (end > size_) {
    Reserve(end);
    // A seek past the end leaves a gap that reads back as zeros.
    if (position_ > size_) std::memset(data_ + size_, 0, static_cast<std::size_t>(position_ - size_));
    size_ = end;
  }
  std::memcpy(data_ + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

void TMemoryStream32::SetSize(int64_t size) {
  if (size < 0) throw EStreamError(kMsgStreamReadWriteError, "Invalid stream size");
  if (size > size_) {
    Reserve(size);
    std::memset(data_ + size_, 0, static_cast<std::size_t>(size - size_));
  }
  size_ = size;
  if (position_ > size_) position_ = size_;
}

void TMemoryStream32::Clear() {
  std::free(data_);
  data_ = nullptr;
  size_ = position_ = capacity_ = 0;
}

}  // namespace orvix
