// A RandomAccessSource over an open file.
#pragma once

#include "engine/core/random_access.h"
#include "platform/file.h"

namespace orvix {

class FileSource final : public RandomAccessSource {
 public:
  explicit FileSource(const platform::File& file) : file_(file), size_(file.Size()) {}
  int64_t Size() const override { return size_ < 0 ? 0 : size_; }
  int64_t ReadAt(int64_t offset, void* buffer, std::size_t size) const override {
    return file_.ReadAt(offset, buffer, size);
  }

 private:
  const platform::File& file_;
  int64_t size_;
};

}  // namespace orvix
