// One TAR member's bytes as the extractor run reads them: the data that follows its header,
// with the holes of a sparse file filled in as zeros, or a link's target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/extract_item.h"
#include "engine/core/random_access.h"
#include "engine/formats/tar/tar_header.h"

namespace orvix::tar {

// Where a member's data lies and how it unfolds into the file.
struct TarDataPlace {
  int64_t data = 0;       // first stored byte in the source
  uint64_t stored = 0;    // stored bytes
  uint64_t unpacked = 0;  // the file's size
  bool sparse = false;
  std::vector<SparseExtent> extents;

  static TarDataPlace Of(const TarMember& m) { return {m.data, m.size, m.unpacked, m.sparse, m.extents}; }
};

class TarItemData final : public TItemData {
 public:
  TarItemData(const RandomAccessSource& source, TarDataPlace place) : source_(source), place_(std::move(place)) {}

  bool Start() override { return true; }
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return error_; }
  // The input ended inside the data: the archive is cut short and nothing after it is there.
  bool Truncated() const { return error_ == kTruncated; }

 private:
  static constexpr int kTruncated = 25176;  // "Unexpected end of file"
  int64_t ReadStored(uint8_t* out, uint64_t count);

  const RandomAccessSource& source_;
  TarDataPlace place_;
  uint64_t position_ = 0;   // in the file
  uint64_t consumed_ = 0;   // of the stored bytes
  std::size_t extent_ = 0;  // the first extent not yet finished
  int error_ = 0;
};

// A symbolic link's target, handed over as the entry's data.
class TarTextData final : public TItemData {
 public:
  explicit TarTextData(std::string text) : text_(std::move(text)) {}
  bool Start() override { return true; }
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return 0; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace orvix::tar
