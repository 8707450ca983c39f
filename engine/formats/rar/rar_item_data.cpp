#include "engine/formats/rar/rar_item_data.h"

#include <algorithm>
#include <cstring>

#include "engine/core/messages.h"

namespace orvix::rar {

RarItemData::RarItemData(RarLibrary& library, TExtractItem& item, bool has_crc, std::string link_target)
    : library_(library),
      item_(item),
      has_crc_(has_crc),
      link_(item.kind == TItemKind::kSymlink),
      link_target_(std::move(link_target)) {}

int64_t RarItemData::Read(void* buffer, int64_t count) {
  int64_t n = 0;
  if (link_) {
    n = static_cast<int64_t>(std::min<std::size_t>(static_cast<std::size_t>(count), link_target_.size() - link_sent_));
    std::memcpy(buffer, link_target_.data() + link_sent_, static_cast<std::size_t>(n));
    link_sent_ += static_cast<std::size_t>(n);
  } else {
    n = library_.ReadData(buffer, count);
    if (n < 0) {
      error_ = RarLibraryErrorCode(static_cast<int>(n));
      return -1;
    }
  }
  if (n > 0) {
    crc_.Update(buffer, static_cast<std::size_t>(n));
    total_ += n;
    return n;
  }
  // The end: the size must be the one the header records.
  if (item_.unpacked_size >= 0 && total_ != item_.unpacked_size) {
    error_ = kMsgDecompressionError;
    return -1;
  }
  // Links and entries without a CRC-32 are verified by the library.
  if (!has_crc_ || link_) item_.crc = crc_.Final();
  return 0;
}

}  // namespace orvix::rar
