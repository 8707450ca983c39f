// A tar that comes out of a decoder (gzip, compress) as a RandomAccessSource the header reader
// and the member data can read from: forward only, since the decoder cannot go back. Reads
// at a position past the current one decode and discard up to it; a read before it fails.
// The size is unknown (INT64_MAX) until the decoder ends.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/random_access.h"

namespace orvix::tar {

class ForwardSource final : public RandomAccessSource {
 public:
  // The next plain bytes into buffer, up to count; 0 at the end, negative on a failure.
  using Pull = std::function<int64_t(void* buffer, int64_t count)>;
  explicit ForwardSource(Pull pull) : pull_(std::move(pull)) {}

  int64_t Size() const override { return INT64_MAX; }
  int64_t ReadAt(int64_t offset, void* buffer, std::size_t size) const override;
  // The bytes read (and passed over) so far.
  int64_t Position() const { return position_; }
  // Whether the decoder failed (not only ended).
  bool Failed() const { return failed_; }

 private:
  int64_t PullFull(void* buffer, int64_t count) const;

  Pull pull_;
  // The decoder's state is what a read changes; the interface's reads are const.
  mutable int64_t position_ = 0;
  mutable bool ended_ = false;
  mutable bool failed_ = false;
};

}  // namespace orvix::tar
