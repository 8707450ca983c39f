#include "engine/formats/gzip/read_ahead_stream.h"

#include <algorithm>
#include <cstring>

namespace orvix::gzip {

ReadAheadStream::ReadAheadStream(DecodedStream& source) : source_(source), thread_([this] { Decode(); }) {}

ReadAheadStream::~ReadAheadStream() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAheadStream::Decode() {
  while (true) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || ready_.size() < kBlocksAhead; });
      if (stop_) return;
      if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!block.data) block.data = std::make_unique_for_overwrite<uint8_t[]>(kBlock);
    // A full block, so the reader sees few hand-overs; the decoder returns less at a
    // member's end.
    std::size_t got = 0;
    int64_t n = 1;
    try {
      while (got < kBlock) {
        n = source_.Read(block.data.get() + got, static_cast<int64_t>(kBlock - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    } catch (...) {
      n = -1;  // out of memory in the decoder: the data ends as damaged
    }
    block.size = got;
    {
      std::lock_guard lock(mutex_);
      if (got > 0) ready_.push_back(std::move(block));
      if (n <= 0) {
        ended_ = true;
        end_status_ = n;
      }
    }
    changed_.notify_all();
    if (n <= 0) return;
  }
}

int64_t ReadAheadStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (at_ == current_.size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
    if (ready_.empty()) return end_status_;
    if (current_.data) spare_.push_back(std::move(current_));
    current_ = std::move(ready_.front());
    ready_.pop_front();
    at_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  const std::size_t n = std::min(current_.size - at_, static_cast<std::size_t>(count));
  std::memcpy(buffer, current_.data.get() + at_, n);
  at_ += n;
  return static_cast<int64_t>(n);
}

// Read only once the end came, when the thread has stopped touching the source.
int ReadAheadStream::ErrorCode() const {
  std::lock_guard lock(mutex_);
  return ended_ ? source_.ErrorCode() : 0;
}

bool ReadAheadStream::TrailingBytes() const {
  std::lock_guard lock(mutex_);
  return ended_ && source_.TrailingBytes();
}

}  // namespace orvix::gzip
