// A decoder run one block ahead on a thread of its own: while the extraction writes what it
// has, the next blocks are being decoded (and their CRCs summed), the way gzip and tar share
// the work through a pipe. The bytes, their order and every check are the decoder's own; only
// the time they are made changes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/formats/gzip/decoded_stream.h"

namespace orvix::gzip {

class ReadAheadStream final : public DecodedStream {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  static constexpr std::size_t kBlocksAhead = 4;

  // source is used only by the thread from here on, until this stream is gone.
  explicit ReadAheadStream(DecodedStream& source);
  // Stops the thread after the block it is decoding.
  ~ReadAheadStream() override;
  ReadAheadStream(const ReadAheadStream&) = delete;
  ReadAheadStream& operator=(const ReadAheadStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override;
  bool TrailingBytes() const override;

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    std::size_t size = 0;
  };
  void Decode();

  DecodedStream& source_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> ready_;
  std::vector<Block> spare_;
  Block current_;
  std::size_t at_ = 0;
  bool ended_ = false;  // the source said 0 or failed: nothing more comes
  int64_t end_status_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace orvix::gzip
