// One LHA entry's data as the extractor run reads it: stored bytes copied, or decoded by the
// entry's method, never reading past the entry's compressed size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/codecs/lzh_bit_reader.h"
#include "engine/core/extract_item.h"
#include "engine/core/random_access.h"
#include "engine/formats/lha/lha_methods.h"

namespace orvix::lha {

class LhaItemData final : public TItemData {
 public:
  LhaItemData(const RandomAccessSource& archive, int64_t data_start, int64_t data_size, LhaMethod method,
              int64_t unpacked_size);
  // A link's target, handed over as the entry's data.
  explicit LhaItemData(std::string link_target);

  bool Start() override;
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return error_; }

 private:
  int64_t ReadCompressed(uint8_t* buffer, std::size_t count);

  const RandomAccessSource* archive_ = nullptr;
  int64_t data_start_ = 0;
  int64_t data_size_ = 0;
  LhaMethod method_ = LhaMethod::kStored;
  int64_t unpacked_size_ = 0;
  int64_t consumed_ = 0;  // compressed bytes read so far
  std::string link_target_;
  bool is_link_ = false;
  std::unique_ptr<codecs::LzhDecoder> decoder_;
  int error_ = 0;
};

}  // namespace orvix::lha
