#include "engine/formats/tar/forward_source.h"

#include <vector>

namespace orvix::tar {

int64_t ForwardSource::PullFull(void* buffer, int64_t count) const {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count && !ended_) {
    const int64_t n = pull_(out + done, count - done);
    if (n < 0) failed_ = true;
    if (n <= 0) {
      ended_ = true;
      break;
    }
    done += n;
  }
  position_ += done;
  return done;
}

int64_t ForwardSource::ReadAt(int64_t offset, void* buffer, std::size_t size) const {
  if (offset < position_) return -1;
  if (offset > position_) {
    std::vector<uint8_t> skip(static_cast<std::size_t>(std::min<int64_t>(offset - position_, 1 << 16)));
    while (position_ < offset) {
      const int64_t want = std::min<int64_t>(offset - position_, static_cast<int64_t>(skip.size()));
      if (PullFull(skip.data(), want) != want) return 0;
    }
  }
  return PullFull(buffer, static_cast<int64_t>(size));
}

}  // namespace orvix::tar
