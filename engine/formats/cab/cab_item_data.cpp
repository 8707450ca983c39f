#include "engine/formats/cab/cab_item_data.h"

#include <exception>

#include "engine/core/messages.h"

namespace orvix::cab {
namespace {

// Files up to this size are decoded into memory.
constexpr int64_t kInMemory = int64_t{16} << 20;

}  // namespace

int CabErrorCode(int mspack_error) {
  switch (mspack_error) {
    case MSPACK_ERR_OPEN:
      return kMsgErrorOpeningFile;
    case MSPACK_ERR_READ:
    case MSPACK_ERR_SEEK:
      return kMsgUnexpectedEndOfFile;
    case MSPACK_ERR_WRITE:
      return kMsgWriteError;
    case MSPACK_ERR_NOMEMORY:
      return kMsgOutOfMemory;
    case MSPACK_ERR_SIGNATURE:
    case MSPACK_ERR_DATAFORMAT:
      return kMsgBadFileHeader;
    case MSPACK_ERR_CHECKSUM:
      return kMsgCrcFailed;
    default:
      return kMsgDecompressionError;
  }
}

CabItemData::CabItemData(CabIo& io, Decode decode, TExtractItem& item, std::string temp_dir)
    : io_(io), decode_(std::move(decode)), item_(item), temp_dir_(std::move(temp_dir)) {}

bool CabItemData::Start() {
  try {
    buffer_ = std::make_unique<TTempMemStream>(std::string(), temp_dir_, kInMemory);
  } catch (const std::exception&) {
    error_ = kMsgErrorOpeningFile;
    return false;
  }
  CabIo& io = io_;
  io.sink = buffer_.get();
  io.sink_crc.Reset();
  io.sink_bytes = 0;
  io.sink_failed = false;
  const int failure = decode_();
  io.sink = nullptr;
  const bool size_ok = item_.unpacked_size < 0 || io.sink_bytes == item_.unpacked_size;
  if (failure != 0 || io.sink_failed || !size_ok) {
    error_ = io.sink_failed ? kMsgWriteError : failure != 0 ? failure : kMsgDecompressionError;
    return false;
  }
  item_.crc = io.sink_crc.Final();
  buffer_->Seek(0, soFromBeginning);
  return true;
}

int64_t CabItemData::Read(void* buffer, int64_t count) {
  if (!buffer_) return -1;
  try {
    return buffer_->Read(buffer, count);
  } catch (const std::exception&) {
    error_ = kMsgStreamReadWriteError;
    return -1;
  }
}

}  // namespace orvix::cab
