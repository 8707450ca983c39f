// Streams over memory blocks: a view of someone else's block, and a growing block of its own.
#pragma once

#include <cstdint>

#include "engine/core/stream32.h"

namespace orvix {

// Reads and seeks over a block it does not own; writes are refused (they return 0).
class TCustomMemoryStream32 : public TStream32 {
 public:
  TCustomMemoryStream32() = default;
  TCustomMemoryStream32(const void* data, int64_t size) { SetPointer(const_cast<void*>(data), size); }

  void SetPointer(void* data, int64_t size) {
    data_ = static_cast<unsigned char*>(data);
    size_ = size;
    position_ = 0;
  }
  const unsigned char* Memory() const { return data_; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return size_; }
  const char* ClassName() const override { return "TCustomMemoryStream32"; }

 protected:
  unsigned char* data_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// Owns its block. Writes past the end grow it; the capacity grows geometrically in multiples
// of 8192 bytes, so building an archive of n bytes copies O(n) bytes in all. A failed
// allocation raises EStreamError "Out of memory while expanding memory stream".
class TMemoryStream32 : public TCustomMemoryStream32 {
 public:
  static constexpr int64_t kGranule = 8192;

  TMemoryStream32() = default;
  ~TMemoryStream32() override;

  int64_t Write(const void* buffer, int64_t count) override;
  // Keeps the first size bytes (new bytes read as zero); a position past the new end moves to it.
  void SetSize(int64_t size) override;
  int64_t Capacity() const { return capacity_; }
  void Clear();
  const char* ClassName() const override { return "TMemoryStream32"; }

 private:
  void Reserve(int64_t needed);

  int64_t capacity_ = 0;
};

}  // namespace orvix
