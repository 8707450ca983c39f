#include "engine/formats/tar/tar_item_data.h"

#include <algorithm>
#include <cstring>

#include "engine/core/messages.h"

namespace orvix::tar {

static_assert(kMsgUnexpectedEndOfFile == 25176);

int64_t TarItemData::ReadStored(uint8_t* out, uint64_t count) {
  const int64_t got = source_.ReadAt(place_.data + static_cast<int64_t>(consumed_), out, count);
  if (got != static_cast<int64_t>(count)) {
    error_ = got < 0 ? kMsgStreamReadWriteError : kTruncated;
    return -1;
  }
  consumed_ += count;
  return got;
}

int64_t TarItemData::Read(void* buffer, int64_t count) {
  if (error_) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(count, 0)),
                                           place_.unpacked - std::min(position_, place_.unpacked));
  if (want == 0) return 0;
  if (!place_.sparse) {
    const int64_t got = ReadStored(out, std::min(want, place_.stored - consumed_));
    if (got == 0 && want > 0) {
      error_ = kTruncated;  // the header claims more than it stores
      return -1;
    }
    if (got > 0) position_ += static_cast<uint64_t>(got);
    return got;
  }
  // Sparse: an extent's stored bytes where one covers the position, zeros up to the next one.
  while (extent_ < place_.extents.size() && place_.extents[extent_].offset + place_.extents[extent_].size <= position_)
    ++extent_;
  uint64_t n;
  if (extent_ < place_.extents.size() && place_.extents[extent_].offset <= position_) {
    const SparseExtent& e = place_.extents[extent_];
    n = std::min(want, e.offset + e.size - position_);
    if (ReadStored(out, n) < 0) return -1;
  } else {
    const uint64_t hole_end = extent_ < place_.extents.size() ? place_.extents[extent_].offset : place_.unpacked;
    n = std::min(want, hole_end - position_);
    std::memset(out, 0, n);
  }
  position_ += n;
  return static_cast<int64_t>(n);
}

int64_t TarTextData::Read(void* buffer, int64_t count) {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<int64_t>(count, 0)), text_.size() - at_);
  std::memcpy(buffer, text_.data() + at_, n);
  at_ += n;
  return static_cast<int64_t>(n);
}

}  // namespace orvix::tar
