// Stream adapters: shared-position base, stored copy, whole-stream CRC.
#include "engine/core/custom_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"

namespace orvix {

TCustomStream::TCustomStream(TStream32& wrapped, const TCopyControl& control)
    : buffer_(kBufferSize), control_(control), wrapped_(wrapped), saved_position_(wrapped.GetPosition()) {}

void TCustomStream::SyncWrapped() {
  if (wrapped_.GetPosition() != saved_position_) wrapped_.SetPosition(saved_position_);
}

int64_t TCustomStream::ReadWrapped(void* buffer, int64_t count) {
  SyncWrapped();
  int64_t n = wrapped_.Read(buffer, count);
  if (n > 0) saved_position_ += n;
  return n;
}

void TCustomStream::WriteWrapped(const void* buffer, int64_t count) {
  SyncWrapped();
  wrapped_.WriteBuffer(buffer, count);
  saved_position_ += count;
}

TStoreStream::TStoreStream(TStream32& destination, const TCopyControl& control, TCrcAccumulator& crc,
                           bool continue_crc, TEncryptFn encrypt)
    : TCustomStream(destination, control), crc_(crc), encrypt_(std::move(encrypt)) {
  if (!continue_crc) crc_.Reset();
}

int64_t TStoreStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  crc_.Update(p, static_cast<std::size_t>(count));
  if (!encrypt_) {
    WriteWrapped(p, count);
  } else {
    // The caller's bytes stay plain: encryption works on our own copy.
    for (int64_t done = 0; done < count;) {
      auto n = static_cast<std::size_t>(std::min<int64_t>(count - done, kBufferSize));
      std::memcpy(buffer_.data(), p + done, n);
      encrypt_(buffer_.data(), n);
      WriteWrapped(buffer_.data(), static_cast<int64_t>(n));
      done += static_cast<int64_t>(n);
    }
  }
  bytes_left_ -= count;
  control_.Report(count);
  return count;
}

TCalcStreamCRC::TCalcStreamCRC(TStream32& stream, const TCopyControl& control, TCrcAccumulator& crc,
                               bool continue_crc)
    : TCustomStream(stream, control), crc_(crc) {
  if (!continue_crc) crc_.Reset();
}

int64_t TCalcStreamCRC::Write(const void* buffer, int64_t count) {
  crc_.Update(buffer, static_cast<std::size_t>(count));
  bytes_left_ -= count;
  control_.Report(count);
  return count;
}

uint32_t TCalcStreamCRC::Calculate(int64_t count) {
  TStream32& source = Wrapped();
  bytes_left_ = count;
  int64_t done = CopyFrom(source, count);
  source.SetPosition(0);
  if (done != count && !Cancelled()) throw EReadError(kMsgStreamReadWriteError, "Stream read error");
  return crc_.Value();
}

uint32_t TCalcStreamCRC::CalculateAll() {
  TStream32& source = Wrapped();
  source.SetPosition(0);
  return Calculate(source.GetSize());
}

}  // namespace orvix
