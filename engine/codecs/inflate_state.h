// The decoder's state and the cursor one Inflate call moves through its input and output,
// shared by the careful loop (inflate.cpp) and the fast loops (inflate_fast_loops.cpp). Not
// part of the decoder's interface: inflate.h is.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/codecs/inflate.h"
#include "engine/codecs/inflate_tables.h"

namespace orvix::codecs {
namespace inflate_detail {

using namespace inflate_tables;

enum class Stage : uint8_t {
  Header,       // zlib wrapper: method and flag bytes
  DictId,       // zlib wrapper: preset dictionary id
  DictWait,     // a dictionary was asked for; we have none to give
  BlockHeader,  // last-block bit and block type
  StoredLen,    // LEN and NLEN of a stored block
  Stored,       // stored bytes
  TableCounts,  // HLIT, HDIST, HCLEN
  CodeLens,     // the 3-bit code-length code lengths
  Lens,         // literal/length and distance code lengths
  Codes,        // symbols of a compressed block
  Dist,         // a length was decoded; its distance follows
  Copy,         // a match is being copied
  Check,        // zlib wrapper: Adler-32
  Done,
  Bad,
};

// The fast loops refill up to three times between their margin checks, each refill reading
// 8 bytes and advancing at most 7.
constexpr ptrdiff_t kFastInMargin = 32;
// How far past the end of a match a match copy may write.
constexpr ptrdiff_t kCopySlack = 64;
// Room for a maximal Deflate match, the match copy's over-copy and the literals
// BranchingLoop decodes before it.
constexpr ptrdiff_t kFastOutMargin = 258 + kCopySlack + 4;

constexpr uint64_t Mask(unsigned n) {
  return (uint64_t{1} << n) - 1;
}

inline uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

}  // namespace inflate_detail

struct InflateState {
  bool deflate64 = false;
  bool wrapped = false;
  unsigned window_exp = 15;
  inflate_detail::Stage stage = inflate_detail::Stage::BlockHeader;
  bool last_block = false;

  // Bit buffer: bits are consumed from the low end. Outside the fast loop the bits above
  // bitsleft are zero, and fewer than 8 bits are held after each completed step unless a
  // step is waiting for more input.
  uint64_t bitbuf = 0;
  unsigned bitsleft = 0;

  uint32_t stored_left = 0;
  unsigned hlit = 0, hdist = 0, hclen = 0, index = 0;
  uint8_t code_lens[inflate_tables::kNumCodeLenSyms] = {};
  uint8_t lens[inflate_tables::kNumLitlenSyms + inflate_tables::kNumDistSyms] = {};

  const uint32_t* litlen = nullptr;
  const uint64_t* dist = nullptr;
  uint32_t length = 0;  // pending match
  uint32_t distance = 0;

  uint8_t* window = nullptr;  // circular: the next byte goes to wnext
  uint32_t wsize = 0;
  uint32_t whave = 0;  // valid bytes, all from the current stream
  uint32_t wnext = 0;

  uint32_t adler = 1;

  // The current block's code suggests runs of literals or of long matches: see
  // SymbolsComeInRuns.
  bool symbols_in_runs = false;

  uint32_t code_len_table[inflate_tables::kCodeLenTableSize] = {};
  uint32_t litlen_table[inflate_tables::kLitlenTableSize] = {};
  uint64_t dist_table[inflate_tables::kDistTableSize] = {};
};

namespace inflate_detail {

// Where the decoder stands within one Inflate call.
struct Cursor {
  const uint8_t* in;
  const uint8_t* in_end;
  const uint8_t* in_start;
  uint8_t* out;
  uint8_t* out_begin;
  uint8_t* out_end;
  uint64_t bitbuf;
  unsigned bitsleft;

  bool PullByte() {
    if (in == in_end) return false;
    bitbuf |= uint64_t{*in++} << bitsleft;
    bitsleft += 8;
    return true;
  }
  bool Need(unsigned n) {
    while (bitsleft < n)
      if (!PullByte()) return false;
    return true;
  }
  unsigned Bits(unsigned n) const { return static_cast<unsigned>(bitbuf & Mask(n)); }
  void Drop(unsigned n) {
    bitbuf >>= n;
    bitsleft -= n;
  }

  // Looks up the next symbol, pulling input a byte at a time until all of its bits
  // (code and extra bits) are present; consumes nothing. A lookup with missing bits may land on the wrong
  // entry, but only an entry whose bits are all present is trusted, and such an entry
  // depends on present bits alone.
  template <typename Format>
  bool Lookup(const typename Format::Entry* table, unsigned root, typename Format::Entry& entry) {
    using Entry = typename Format::Entry;
    for (;;) {
      Entry e = table[bitbuf & Mask(root)];
      if (Format::IsLink(e)) {
        if (bitsleft >= root) {
          Entry sub = table[Format::LinkStart(e) + ((bitbuf >> root) & Mask(Format::LinkWidth(e)))];
          if (root + EntryTotalBits(sub) <= bitsleft) {
            // Fold the root bits into the entry so that nothing is consumed before the
            // caller decides to take the symbol (it may lack output room).
            entry = sub + ((Entry{root} << 16) | root);
            return true;
          }
        }
      } else if (EntryTotalBits(e) <= bitsleft) {
        entry = e;
        return true;
      }
      if (!PullByte()) return false;
    }
  }

  // Returns unconsumed whole bytes of this call's input to the caller, so that the input
  // pointer stands right after the last bit used.
  void GiveBackBytes() {
    unsigned n = std::min<size_t>(bitsleft >> 3, static_cast<size_t>(in - in_start));
    in -= n;
    bitsleft -= 8 * n;
    bitbuf &= Mask(bitsleft);
  }
};

// Copies n bytes that start `back` bytes behind the window's write position (n <= back <=
// whave).
inline void CopyFromWindow(const InflateState& s, uint8_t* out, uint32_t back, uint32_t n) {
  uint32_t pos = s.wnext >= back ? s.wnext - back : s.wnext + s.wsize - back;
  uint32_t first = std::min(n, s.wsize - pos);
  std::memcpy(out, s.window + pos, first);
  if (n > first) std::memcpy(out + first, s.window, n - first);
}

inline Stage AfterBlock(const InflateState& s) {
  if (!s.last_block) return Stage::BlockHeader;
  return s.wrapped ? Stage::Check : Stage::Done;
}

// Decodes symbols while at least kFastInMargin input bytes and kFastOutMargin output bytes
// remain. Leaves with the stage changed (end of block, bad data, or a Deflate64 match longer
// than the room left) or when the margins run out.
template <bool kDeflate64>
void FastLoop(InflateState& s, Cursor& c);

// The fast loops are compiled twice: plain, and with BMI's bit-field instructions where the
// processor has them (the default). Exposed so that tests run both on the same data.
enum class FastLoopBuild : uint8_t { Plain, Bmi2 };
inline constexpr FastLoopBuild kFastLoopBuilds[] = {FastLoopBuild::Plain, FastLoopBuild::Bmi2};
bool FastLoopBuildSupported(FastLoopBuild build);
// Applies to every decoder in the process from its next call; only for a supported build.
void UseFastLoopBuild(FastLoopBuild build);

}  // namespace inflate_detail
}  // namespace orvix::codecs
