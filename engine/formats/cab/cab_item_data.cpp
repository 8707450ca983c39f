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

CabItemData::CabItemData(CabSet& set, mscabd_file* file, TExtractItem& item, std::string temp_dir)
    : set_(set), file_(file), item_(item), temp_dir_(std::move(temp_dir)) {}

bool CabItemData::Start() {
  try {
    buffer_ = std::make_unique<TTempMemStream>(std::string(), temp_dir_, kInMemory);
  } catch (const std::exception&) {
    error_ = kMsgErrorOpeningFile;
    return false;
  }
  CabIo& io = set_.Io();
  io.sink = buffer_.get();
  io.sink_crc.Reset();
  io.sink_bytes = 0;
  io.sink_failed = false;
  mscab_decompressor* d = set_.Decompressor();
  const int status = d->extract(d, file_, kCabSinkName);
  io.sink = nullptr;
  if (status != MSPACK_ERR_OK || io.sink_failed || io.sink_bytes != item_.unpacked_size) {
    error_ = io.sink_failed ? kMsgWriteError : status != MSPACK_ERR_OK ? CabErrorCode(status) : kMsgDecompressionError;
    // A file that runs on into a next cabinet that could not be had.
    if (status == MSPACK_ERR_DATAFORMAT && set_.MissingNext()) error_ = kMsgBrokenVolumeChain;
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
