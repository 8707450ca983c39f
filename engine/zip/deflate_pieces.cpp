#include "engine/zip/deflate_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/zip/compress_stream.h"

namespace orvix::zip {
namespace {

constexpr std::size_t kDictionary = 32 * 1024;
// An empty fixed-code block with BFINAL set: 1, 01, then the end-of-block code 0000000.
constexpr uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};

struct Piece {
  std::vector<uint8_t> plain;
  const uint8_t* dictionary = nullptr;  // the 32 KiB before the piece (fewer at the start)
  std::size_t dictionary_size = 0;
  std::vector<uint8_t> packed;
  uint32_t crc = 0;
  bool ok = false;
};

void DeflatePiece(Piece& p, TDeflateType type) {
  z_stream s{};
  if (deflateInit2(&s, DeflateLevel(type), Z_DEFLATED, kRawWindowBits, kDeflateMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return;
  if (p.dictionary_size > 0) deflateSetDictionary(&s, p.dictionary, static_cast<uInt>(p.dictionary_size));
  // A sync flush adds at most a few bytes beyond deflateBound's figure for a finished stream.
  p.packed.resize(deflateBound(&s, p.plain.size()) + 16);
  s.next_in = p.plain.data();
  s.avail_in = static_cast<uInt>(p.plain.size());
  s.next_out = p.packed.data();
  s.avail_out = static_cast<uInt>(p.packed.size());
  const int rc = deflate(&s, Z_SYNC_FLUSH);
  p.ok = rc == Z_OK && s.avail_in == 0 && s.avail_out > 0;
  p.packed.resize(s.total_out);
  deflateEnd(&s);
  p.crc = Crc32(p.plain.data(), p.plain.size());
}

}  // namespace

TPieceResult TPieceDeflater::Run(TStream32& source, TStream32& out, ZipKeys* keys,
                                 const std::function<void(int64_t)>& progress,
                                 const std::function<void()>& check) const {
  TPieceResult result;
  uint32_t crc = 0;
  std::vector<uint8_t> previous_tail;  // the last 32 KiB of the batch before
  auto write = [&](std::vector<uint8_t>& bytes) {
    if (keys) keys->EncryptBuffer(bytes.data(), bytes.size());
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  };
  bool at_end = false;
  while (!at_end) {
    check();
    std::vector<Piece> batch(static_cast<std::size_t>(workers_));
    std::size_t filled = 0;
    for (Piece& p : batch) {
      p.plain.resize(static_cast<std::size_t>(kPieceSize));
      const int64_t n = source.Read(p.plain.data(), kPieceSize);
      if (n < 0) {
        result.error = source.LastError();
        return result;
      }
      p.plain.resize(static_cast<std::size_t>(n));
      if (n == 0) {
        at_end = true;
        break;
      }
      ++filled;
      if (n < kPieceSize) {
        at_end = true;
        break;
      }
    }
    batch.resize(filled);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const std::vector<uint8_t>& before = i == 0 ? previous_tail : batch[i - 1].plain;
      batch[i].dictionary_size = std::min(before.size(), kDictionary);
      batch[i].dictionary = before.data() + before.size() - batch[i].dictionary_size;
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < batch.size(); ++i)
      threads.emplace_back([&, i] { DeflatePiece(batch[i], type_); });
    if (!batch.empty()) DeflatePiece(batch[0], type_);
    for (std::thread& t : threads) t.join();
    for (Piece& p : batch) {
      if (!p.ok) throw EStreamError(kMsgStreamReadWriteError, "deflate failed");
      write(p.packed);
      crc = result.size == 0
                ? p.crc
                : static_cast<uint32_t>(crc32_combine(crc, p.crc, static_cast<z_off_t>(p.plain.size())));
      result.size += static_cast<int64_t>(p.plain.size());
      if (progress) progress(static_cast<int64_t>(p.plain.size()));
    }
    if (!batch.empty()) {
      const std::vector<uint8_t>& last = batch.back().plain;
      const std::size_t keep = std::min(last.size(), kDictionary);
      previous_tail.assign(last.end() - static_cast<std::ptrdiff_t>(keep), last.end());
    }
  }
  std::vector<uint8_t> final_block(std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock));
  write(final_block);
  result.crc = result.size == 0 ? 0 : crc;
  result.ok = true;
  return result;
}

}  // namespace orvix::zip
