#include "engine/core/span_copy.h"

#include <algorithm>
#include <vector>

#include "engine/core/comp_base.h"
#include "engine/core/errors.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"

namespace orvix {

void CopyOldSpan(const RandomAccessSource& old, int64_t from, int64_t count, TStream32& out,
                 const std::function<void()>& between_pieces) {
  constexpr int64_t kPiece = 1 << 20;
  std::vector<uint8_t> chunk(static_cast<std::size_t>(std::clamp<int64_t>(count, 1, kPiece)));
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<int64_t>(count, static_cast<int64_t>(chunk.size())));
    if (!ReadExact(old, from, chunk.data(), n)) throw EReadError(kMsgUnexpectedEndOfFile);
    out.WriteBuffer(chunk.data(), static_cast<int64_t>(n));
    from += static_cast<int64_t>(n);
    count -= static_cast<int64_t>(n);
    if (between_pieces) between_pieces();
  }
}

void TCompBase::CopyKeptBytes(const RandomAccessSource& old, int64_t from, int64_t count, TStream32& out) {
  CopyOldSpan(old, from, count, out, [this] {
    ItemProgress(0);
    CheckCancel();
  });
}

}  // namespace orvix
