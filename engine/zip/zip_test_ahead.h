// Testing a ZIP on two threads. A second thread decodes the entries the run has not reached,
// each through its own handle on the archive, and keeps only what a test needs of them: the
// bytes handed out, their CRC-32 and how the data ended. The run still takes every entry in
// archive order and asks, counts and reports exactly as it does alone; for an entry decoded
// ahead it reads the kept result instead of decoding it again, and while it waits for one it
// decodes the next open entries ahead itself, so neither thread idles behind a large entry.
//
// Only plain entries of a one-file archive go ahead: an encrypted one needs its password asked
// for in order, and any entry the run finds something wrong with before its data is the run's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/extract_item.h"

namespace orvix::zip {

// What the second thread needs to decode one entry: where its local header lies and what the
// central directory says of its data.
struct ZipAheadJob {
  int64_t local_header_position = 0;
  uint64_t compressed_size = 0;
  int64_t uncompressed_size = -1;
  uint16_t method = 0;
  uint16_t flags = 0;
};

class ZipTestAhead {
 public:
  // jobs[i] is the i-th entry the run will take; empty for those only the run may decode.
  ZipTestAhead(std::string archive, std::vector<std::optional<ZipAheadJob>> jobs);
  // Stops the thread after the entry it is on.
  ~ZipTestAhead();
  ZipTestAhead(const ZipTestAhead&) = delete;
  ZipTestAhead& operator=(const ZipTestAhead&) = delete;

  // Whether a second thread is worth starting here: more than one core.
  static bool Useful();

  // Entry i's data as decoded ahead (waiting for the thread to finish it), or null when the
  // thread has not started it: the caller decodes it then, and the thread never will. Entries
  // are taken in increasing order.
  std::unique_ptr<TItemData> Take(std::size_t i);

 private:
  enum class State : uint8_t { kOpen, kAhead, kDone, kCaller };
  // What decoding an entry came to.
  struct Outcome {
    bool decoded = false;  // false: the local header could not be read; the caller decodes it
    int start_error = 0;   // Start failed with this code
    int64_t bytes = 0;     // handed out before the end or the failure
    TCrcAccumulator crc;
    int end_error = 0;  // a Read failed with this code after `bytes`
  };
  // One thread's handle on the archive and its buffer.
  struct Reader;
  class Replay;

  void Work();
  // Claims the first open entry from `from` on; false when there is none (or the run stops).
  bool Claim(std::size_t from, std::size_t& i);
  // Decodes claimed entry i with the lock released, and keeps the outcome.
  void DecodeAhead(Reader& reader, std::size_t i, std::unique_lock<std::mutex>& lock);
  Outcome Decode(Reader& reader, const ZipAheadJob& job);

  const std::string archive_;
  const std::vector<std::optional<ZipAheadJob>> jobs_;
  std::vector<State> states_;
  std::vector<Outcome> outcomes_;
  std::size_t taken_ = 0;  // the run is at this entry; decoding ahead looks past it
  std::atomic<bool> stop_ = false;
  std::unique_ptr<Reader> run_reader_;  // the run's own, opened when it first waits
  std::mutex mutex_;
  std::condition_variable done_;
  std::thread thread_;
};

}  // namespace orvix::zip
