// Where a run's archive bytes come from and go to. Every read and write of a run passes through
// one source and one sink that the component chooses; decryption, line-end translation and CRC
// accumulation sit on top of them in the component.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvix {

enum class TByteSourceKind : uint8_t {
  kFileHandle,  // an open file descriptor
  kReader,      // a reader object the caller supplies
  kCallStream,  // a stream passed with the call
  kOwnStream,   // the component's own stream
  kMemory,      // a memory block read through a moving pointer
};

enum class TByteSinkKind : uint8_t {
  kFileHandle,
  kWriter,
  kCallStream,
  kOwnStream,
  kMemory,
  kDiscard,  // testing: bytes are counted and checked, never kept
};

// What a read or write asks for besides moving bytes.
enum class TCrcKind : uint8_t { kNone, kCrc16, kCrc32 };

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual TByteSourceKind Kind() const = 0;
  // Reads up to size bytes; returns the count (0 at the end) or -1 when reading failed.
  virtual int64_t Read(void* buffer, std::size_t size) = 0;
};

struct WriteResult {
  int64_t written = 0;  // bytes the sink took
  int error = 0;        // errno of a failed write (ENOSPC and EDQUOT mean the disk is full)
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual TByteSinkKind Kind() const = 0;
  virtual WriteResult Write(const void* buffer, std::size_t size) = 0;
};

class DiscardSink final : public ByteSink {
 public:
  TByteSinkKind Kind() const override { return TByteSinkKind::kDiscard; }
  WriteResult Write(const void*, std::size_t size) override { return {static_cast<int64_t>(size), 0}; }
};

}  // namespace orvix
