#include "engine/zip/zip_test_ahead.h"

#include <algorithm>
#include <utility>

#include "engine/zip/zip_item_data.h"
#include "engine/zip/zip_volume_stream.h"
#include "platform/file.h"

namespace orvix::zip {
namespace {

// As much as the run asks of the data at once.
constexpr int64_t kChunk = 256 * 1024;

}  // namespace

// An entry decoded ahead, handed out again: the same sizes, CRC and failure the data gave, with
// no bytes (the run of a test only counts and sums them, and the sum is kept).
class ZipTestAhead::Replay final : public TItemData {
 public:
  explicit Replay(Outcome outcome) : outcome_(std::move(outcome)), left_(outcome_.bytes) {}

  bool Start() override { return outcome_.start_error == 0; }
  int64_t Read(void*, int64_t count) override {
    if (left_ > 0) {
      const int64_t n = std::min(count, left_);
      left_ -= n;
      return n;
    }
    return outcome_.end_error != 0 ? -1 : 0;
  }
  int ErrorCode() const override { return outcome_.start_error ? outcome_.start_error : outcome_.end_error; }
  const TCrcAccumulator* RunningCrc32() const override { return &outcome_.crc; }

 private:
  Outcome outcome_;
  int64_t left_;
};

struct ZipTestAhead::Reader {
  Reader(const std::string& path, platform::File file)
      : archive(path, std::move(file), 0, [](uint32_t) { return std::string(); }), buffer(kChunk) {}
  // Null when the archive cannot be opened again.
  static std::unique_ptr<Reader> Open(const std::string& path) {
    platform::File file = platform::File::OpenRead(path);
    if (!file.IsOpen()) return nullptr;
    return std::make_unique<Reader>(path, std::move(file));
  }

  ZipVolumeStream archive;
  std::vector<unsigned char> buffer;
};

ZipTestAhead::ZipTestAhead(std::string archive, std::vector<std::optional<ZipAheadJob>> jobs)
    : archive_(std::move(archive)),
      jobs_(std::move(jobs)),
      states_(jobs_.size(), State::kOpen),
      outcomes_(jobs_.size()) {
  thread_ = std::thread([this] { Work(); });
}

ZipTestAhead::~ZipTestAhead() {
  stop_ = true;
  thread_.join();
}

bool ZipTestAhead::Useful() {
  return std::thread::hardware_concurrency() > 1;
}

bool ZipTestAhead::Claim(std::size_t from, std::size_t& i) {
  i = std::max(from, taken_);
  while (i < jobs_.size() && (states_[i] != State::kOpen || !jobs_[i])) ++i;
  if (stop_ || i >= jobs_.size()) return false;
  states_[i] = State::kAhead;
  return true;
}

void ZipTestAhead::DecodeAhead(Reader& reader, std::size_t i, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  Outcome outcome = Decode(reader, *jobs_[i]);
  lock.lock();
  outcomes_[i] = std::move(outcome);
  states_[i] = State::kDone;
  done_.notify_all();
}

std::unique_ptr<TItemData> ZipTestAhead::Take(std::size_t i) {
  std::unique_lock lock(mutex_);
  taken_ = std::max(taken_, i + 1);
  if (i >= states_.size() || states_[i] == State::kOpen) {
    if (i < states_.size()) states_[i] = State::kCaller;
    return nullptr;
  }
  while (states_[i] != State::kDone) {
    if (!run_reader_) run_reader_ = Reader::Open(archive_);
    std::size_t next;
    if (run_reader_ && Claim(i + 1, next)) {
      DecodeAhead(*run_reader_, next, lock);
    } else {
      done_.wait(lock, [&] { return states_[i] == State::kDone; });
    }
  }
  states_[i] = State::kCaller;
  if (!outcomes_[i].decoded) return nullptr;
  return std::make_unique<Replay>(std::move(outcomes_[i]));
}

void ZipTestAhead::Work() {
  std::unique_ptr<Reader> reader = Reader::Open(archive_);
  if (!reader) return;  // the run decodes its entries itself
  std::unique_lock lock(mutex_);
  std::size_t i = 0;
  for (std::size_t next = 0; Claim(next, i); next = i + 1) DecodeAhead(*reader, i, lock);
}

ZipTestAhead::Outcome ZipTestAhead::Decode(Reader& reader, const ZipAheadJob& job) {
  Outcome outcome;
  const ZipLocalEntry local = ReadLocalEntry(reader.archive.Source(0), job.local_header_position);
  if (local.error != 0) return outcome;
  outcome.decoded = true;
  ZipItemData::Params params;
  params.data_start = reader.archive.PositionOf(0, local.data_start);
  params.compressed_size = job.compressed_size;
  params.uncompressed_size = job.uncompressed_size;
  params.method = job.method;
  params.flags = job.flags;
  ZipItemData data(reader.archive, params, {});
  if (!data.Start()) {
    outcome.start_error = data.ErrorCode();
    return outcome;
  }
  while (!stop_) {
    const int64_t n = data.Read(reader.buffer.data(), static_cast<int64_t>(reader.buffer.size()));
    if (n < 0) {
      outcome.end_error = data.ErrorCode();
      break;
    }
    if (n == 0) break;
    outcome.bytes += n;
    // Past the recorded size the run stops reading and fails the entry: so does the thread.
    if (job.uncompressed_size >= 0 && outcome.bytes > job.uncompressed_size) break;
  }
  if (const TCrcAccumulator* crc = data.RunningCrc32()) outcome.crc = *crc;
  return outcome;
}

}  // namespace orvix::zip
