// DEFLATE / Deflate64 decoder (RFC 1951, zlib wrapper RFC 1950).
//
// Output goes straight into the caller's buffer; the sliding window only keeps the last
// 32 or 64 KiB of earlier calls, so a match reaches back into the caller's buffer first and
// into the window only for the part that lies before this call's output. A fast loop runs
// while at least kFastInMargin input bytes and kFastOutMargin output bytes remain, with no
// per-symbol bounds checks; the careful loop handles everything else one step at a time
// and can stop and resume between any two steps.
#include "engine/codecs/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/codecs/inflate_tables.h"

namespace orvix::codecs {

using namespace inflate_tables;

namespace {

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
// Room for a maximal Deflate match, the 32-byte over-copy of the match copy and the four
// literals BranchingLoop decodes before it.
constexpr ptrdiff_t kFastOutMargin = 258 + 32 + 4;
constexpr ptrdiff_t kCopySlack = 32;

constexpr uint64_t Mask(unsigned n) {
  return (uint64_t{1} << n) - 1;
}

inline uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

}  // namespace

struct InflateState {
  bool deflate64 = false;
  bool wrapped = false;
  unsigned window_exp = 15;
  Stage stage = Stage::BlockHeader;
  bool last_block = false;

  // Bit buffer: bits are consumed from the low end. Outside the fast loop the bits above
  // bitsleft are zero, and fewer than 8 bits are held after each completed step unless a
  // step is waiting for more input.
  uint64_t bitbuf = 0;
  unsigned bitsleft = 0;

  uint32_t stored_left = 0;
  unsigned hlit = 0, hdist = 0, hclen = 0, index = 0;
  uint8_t code_lens[kNumCodeLenSyms] = {};
  uint8_t lens[kNumLitlenSyms + kNumDistSyms] = {};

  const uint32_t* litlen = nullptr;
  const uint32_t* dist = nullptr;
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

  uint32_t code_len_table[kCodeLenTableSize] = {};
  uint32_t litlen_table[kLitlenTableSize] = {};
  uint32_t dist_table[kDistTableSize] = {};
};

namespace {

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
  bool Lookup(const uint32_t* table, unsigned root, uint32_t& entry) {
    for (;;) {
      uint32_t e = table[bitbuf & Mask(root)];
      if ((e & (kExceptional | kSubtable)) == (kExceptional | kSubtable)) {
        if (bitsleft >= root) {
          uint32_t sub = table[EntryValue(e) + ((bitbuf >> root) & Mask(EntryCodeLen(e)))];
          if (root + EntryTotalBits(sub) <= bitsleft) {
            // Fold the root bits into the entry so that nothing is consumed before the
            // caller decides to take the symbol (it may lack output room).
            entry = sub + ((root << 8) | root);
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
void CopyFromWindow(const InflateState& s, uint8_t* out, uint32_t back, uint32_t n) {
  uint32_t pos = s.wnext >= back ? s.wnext - back : s.wnext + s.wsize - back;
  uint32_t first = std::min(n, s.wsize - pos);
  std::memcpy(out, s.window + pos, first);
  if (n > first) std::memcpy(out + first, s.window, n - first);
}

inline void Move16(uint8_t* to, const uint8_t* from) {
  std::memcpy(to, from, 16);
}
inline void Move8(uint8_t* to, const uint8_t* from) {
  std::memcpy(to, from, 8);
}

// Copies a match from the output itself. May write up to kCopySlack bytes past the end of
// the match: the fast loop guarantees the room. Most matches are short, so the first 32
// bytes are copied without looking at the length and the loop runs only for longer ones.
inline void CopyMatch(uint8_t* out, uint32_t dist, uint32_t length) {
  uint8_t* const end = out + length;
  const uint8_t* src = out - dist;
  if (dist >= 16) [[likely]] {
    // Each 16-byte move reads only bytes that are already final, as dist >= 16.
    Move16(out, src);
    Move16(out + 16, src + 16);
    if (length > 32) {
      out += 32;
      src += 32;
      do {
        Move16(out, src);
        out += 16;
        src += 16;
      } while (out < end);
    }
  } else if (dist >= 8) {
    Move8(out, src);
    Move8(out + 8, src + 8);
    Move8(out + 16, src + 16);
    Move8(out + 24, src + 24);
    if (length > 32) {
      out += 32;
      src += 32;
      do {
        Move8(out, src);
        out += 8;
        src += 8;
      } while (out < end);
    }
  } else if (dist == 1) {
    const uint64_t run = uint64_t{*src} * 0x0101010101010101u;
    for (int i = 0; i < 32; i += 8) std::memcpy(out + i, &run, 8);
    for (out += 32; out < end; out += 8) std::memcpy(out, &run, 8);
  } else {
    // Short period: copy byte by byte until a whole multiple of the period is at least 8
    // bytes long, then copy 8 bytes at a time from that far back. The multiple comes from a
    // table: a division here would cost more than the copy.
    static constexpr uint8_t kPeriod[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    uint32_t period = kPeriod[dist];
    uint8_t* stop = out + std::min(length, period);
    while (out < stop) {
      *out = *(out - dist);
      ++out;
    }
    src = out - period;
    while (out < end) {
      Move8(out, src);
      out += 8;
      src += 8;
    }
  }
}

// A Deflate64 match longer than the room the fast loops keep: checked against the window,
// then left to the careful loop, which copies it as the output room allows.
[[gnu::always_inline]] inline void LeaveLongMatch(InflateState& s, ptrdiff_t produced, uint32_t length,
                                                  uint32_t dist) {
  if (dist > static_cast<size_t>(produced) + s.whave) {
    s.stage = Stage::Bad;
    return;
  }
  s.length = length;
  s.distance = dist;
  s.stage = Stage::Copy;
}

// A match that starts before this call's output (produced bytes so far): the part in the
// window, then the rest from the start of the output. False, with the stage set, when it
// reaches back further than the window holds.
[[gnu::always_inline]] inline bool CopyMatchBeforeOutput(InflateState& s, uint8_t* out, uint32_t produced,
                                                         uint32_t dist, uint32_t length) {
  if (dist > produced + s.whave) {
    s.stage = Stage::Bad;
    return false;
  }
  const uint32_t back = dist - produced;
  const uint32_t n = std::min(back, length);
  CopyFromWindow(s, out, back, n);
  for (uint32_t i = n; i < length; ++i) out[i] = out[i - static_cast<ptrdiff_t>(dist)];
  return true;
}

// The bytes 0..255 and 32 more, so that a literal is "copied" like a match: 32 bytes from
// kByteValues + byte, of which only the first is kept.
constexpr std::array<uint8_t, 256 + 32> MakeByteValues() {
  std::array<uint8_t, 256 + 32> t{};
  for (unsigned i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}
alignas(64) constexpr std::array<uint8_t, 256 + 32> kByteValueArray = MakeByteValues();
const uint8_t* const kByteValues = kByteValueArray.data();

Stage AfterBlock(const InflateState& s) {
  if (!s.last_block) return Stage::BlockHeader;
  return s.wrapped ? Stage::Check : Stage::Done;
}

// The low `e & 0xFF` bits of v (at most 31). BMI2's bzhi takes the count from the low byte
// of a register as it is, so a table entry serves as the count without masking.
template <bool kBmi2>
[[gnu::always_inline]] inline uint64_t LowBits(uint64_t v, uint32_t e) {
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (kBmi2) {
    uint64_t r;
    asm("bzhi %q2, %1, %0" : "=r"(r) : "rm"(v), "r"(e));
    return r;
  }
#endif
  return v & Mask(e & 63);
}

// The fast loops. Each leaves with the stage changed (end of block, bad data, or a Deflate64
// match longer than the room left) or when the margins run out.
//
// The bit count is kept loosely: whole table entries are subtracted from it, and only its
// low six bits, which stay exact, are read. Shifts by an entry's low byte need no masking
// either (x86 shifts use the count's low six bits), so consuming a symbol is one shift and
// one subtraction. Both loops look up the next literal/length entry before a match is
// copied, so the lookup overlaps the copy instead of following it.

// Branchless refill: load 8 bytes above the bits held, count only the whole bytes that
// fit. The bits of a partly loaded byte are loaded again at the same place next time, so
// OR-ing them twice is harmless.
#define ORVIX_REFILL()                         \
  do {                                         \
    bitbuf |= LoadLe64(in) << (bitsleft & 63); \
    in += (~bitsleft & 63) >> 3;               \
    bitsleft |= 56;                            \
  } while (0)
// Consumes the bits of entry e (its total is at most 31).
#define ORVIX_CONSUME(e)     \
  do {                       \
    bitbuf >>= ((e) & 63);   \
    bitsleft -= (e);         \
  } while (0)
// The value of a length or distance entry: its base plus the extra bits that follow its
// code in `bits` (the bit buffer before the entry was consumed).
#define ORVIX_VALUE(e, bits) \
  (EntryValue(e) + static_cast<uint32_t>(LowBits<kBmi2>((bits), (e)) >> (((e) >> 8) & 63)))

// For blocks where literals or long matches come in runs (SymbolsComeInRuns), so that a
// branch on "literal" predicts well. Up to four literals are decoded per refill.
template <bool kDeflate64, bool kBmi2>
[[gnu::always_inline]] inline void BranchingLoop(InflateState& s, Cursor& c) {
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  uint64_t bitbuf = c.bitbuf;
  uint32_t bitsleft = c.bitsleft;
  const uint8_t* const in_last = c.in_end - kFastInMargin;
  uint8_t* const out_last = c.out_end - kFastOutMargin;
  uint8_t* const out_begin = c.out_begin;
  const uint32_t* const lt = s.litlen;
  const uint32_t* const dt = s.dist;

  ORVIX_REFILL();
  uint32_t e = lt[bitbuf & Mask(kLitlenRootBits)];
  while (in <= in_last && out <= out_last) {
    // Here e is the root entry of the bits at the bottom of bitbuf, and at least 12 bits are
    // held. Refills sit where they need only bitbuf, which is ready before the entry being
    // loaded, so they cost the chain of dependent lookups nothing.
    ORVIX_REFILL();
    if (e & kLiteral) {
      // Root-table literals take at most 11 bits, so four of them leave enough of the 56
      // bits for the next root lookup.
      ORVIX_CONSUME(e);
      *out++ = static_cast<uint8_t>(EntryValue(e));
      e = lt[bitbuf & Mask(kLitlenRootBits)];
      if (e & kLiteral) {
        ORVIX_CONSUME(e);
        *out++ = static_cast<uint8_t>(EntryValue(e));
        e = lt[bitbuf & Mask(kLitlenRootBits)];
        if (e & kLiteral) {
          ORVIX_CONSUME(e);
          *out++ = static_cast<uint8_t>(EntryValue(e));
          e = lt[bitbuf & Mask(kLitlenRootBits)];
          if (e & kLiteral) {
            ORVIX_CONSUME(e);
            *out++ = static_cast<uint8_t>(EntryValue(e));
            e = lt[bitbuf & Mask(kLitlenRootBits)];
          }
        }
      }
      if (e & kLiteral) continue;
      // A length takes up to 20 bits and its distance 28 more.
      ORVIX_REFILL();
    }
    if (e & kExceptional) [[unlikely]] {
      if (e & kSubtable) {
        bitbuf >>= kLitlenRootBits;
        bitsleft -= kLitlenRootBits;
        e = lt[EntryValue(e) + (bitbuf & Mask(EntryCodeLen(e)))];
        if (e & kLiteral) {
          ORVIX_CONSUME(e);
          *out++ = static_cast<uint8_t>(EntryValue(e));
          e = lt[bitbuf & Mask(kLitlenRootBits)];
          continue;
        }
      }
      if (e & kExceptional) {
        if (e & kEndOfBlock) {
          ORVIX_CONSUME(e);
          s.stage = AfterBlock(s);
        } else {
          s.stage = Stage::Bad;
        }
        break;
      }
    }
    uint64_t bits = bitbuf;
    ORVIX_CONSUME(e);
    uint32_t length = ORVIX_VALUE(e, bits);
    // Deflate: at most 15+5 bits were used of 56, leaving 36 for a distance code (15) and
    // its extra bits (13). Deflate64's 16 length bits need another refill.
    if constexpr (kDeflate64) ORVIX_REFILL();

    e = dt[bitbuf & Mask(kDistRootBits)];
    // Refill while the distance entry loads, as at the top of the loop: after the distance
    // at least 28 bits are left for the next lookup, which then waits for no refill.
    ORVIX_REFILL();
    if (e & kExceptional) [[unlikely]] {
      if (e & kSubtable) {
        bitbuf >>= kDistRootBits;
        bitsleft -= kDistRootBits;
        e = dt[EntryValue(e) + (bitbuf & Mask(EntryCodeLen(e)))];
      }
      if (e & kExceptional) {
        s.stage = Stage::Bad;
        break;
      }
    }
    bits = bitbuf;
    ORVIX_CONSUME(e);
    uint32_t dist = ORVIX_VALUE(e, bits);

    if constexpr (kDeflate64) {
      if (static_cast<ptrdiff_t>(length) > c.out_end - out - kCopySlack) [[unlikely]] {
        LeaveLongMatch(s, out - out_begin, length, dist);
        break;
      }
    }
    e = lt[bitbuf & Mask(kLitlenRootBits)];
    if (dist > static_cast<size_t>(out - out_begin)) [[unlikely]] {
      if (!CopyMatchBeforeOutput(s, out, static_cast<uint32_t>(out - out_begin), dist, length)) break;
      out += length;
      continue;
    }
    CopyMatch(out, dist, length);
    out += length;
  }
  c.in = in;
  c.out = out;
  c.bitbuf = bitbuf;
  c.bitsleft = bitsleft & 63;
  c.GiveBackBytes();
}

// For every other block. Each step decodes one literal or one match without branching on
// which it was: a literal looks up (and discards) a distance and copies 32 bytes from
// kByteValues as a match of length 1. In program binaries literals and short matches
// alternate with no pattern a branch predictor can learn; a mispredicted literal/match
// branch cost more than the distance lookup a literal now waits for.
template <bool kDeflate64, bool kBmi2>
[[gnu::always_inline]] inline void MixedLoop(InflateState& s, Cursor& c) {
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  uint64_t bitbuf = c.bitbuf;
  uint32_t bitsleft = c.bitsleft;
  const uint8_t* const in_last = c.in_end - kFastInMargin;
  uint8_t* const out_last = c.out_end - kFastOutMargin;
  uint8_t* const out_begin = c.out_begin;
  const uint32_t* const lt = s.litlen;
  const uint32_t* const dt = s.dist;

  ORVIX_REFILL();
  uint32_t e = lt[bitbuf & Mask(kLitlenRootBits)];
  while (in <= in_last && out <= out_last) {
    // Here e is the root entry of the bits at the bottom of bitbuf, and at least 12 bits are
    // held. The refill needs only bitbuf, which is ready before the entry being loaded, so
    // it costs the chain of dependent lookups nothing. A literal/length takes at most 15+5
    // of the 56 bits held after it, a distance 15+13 more.
    ORVIX_REFILL();
    if (e & kExceptional) [[unlikely]] {
      if (e & kSubtable) {
        bitbuf >>= kLitlenRootBits;
        bitsleft -= kLitlenRootBits;
        e = lt[EntryValue(e) + (bitbuf & Mask(EntryCodeLen(e)))];
      }
      if (e & kExceptional) {
        if (e & kEndOfBlock) {
          ORVIX_CONSUME(e);
          s.stage = AfterBlock(s);
        } else {
          s.stage = Stage::Bad;
        }
        break;
      }
    }
    uint64_t bits = bitbuf;
    ORVIX_CONSUME(e);
    // A literal's entry has no extra bits, so this is its byte.
    const uint32_t value = ORVIX_VALUE(e, bits);
    // Deflate64's 16 length bits need another refill.
    if constexpr (kDeflate64) ORVIX_REFILL();

    // All ones after a length, zero after a literal: masks rather than branches choose
    // between the two below (the compiler turns a conditional into a branch).
    const uint32_t match_mask = ((e / kLiteral) & 1) - 1;
    const uint64_t literal_mask = uint64_t{0} - ((e / kLiteral) & 1);
    // After a literal the entry becomes 0: no bits, distance 0.
    uint32_t d = dt[bitbuf & Mask(kDistRootBits)] & match_mask;
    if (d & kExceptional) [[unlikely]] {
      if (d & kSubtable) {
        bitbuf >>= kDistRootBits;
        bitsleft -= kDistRootBits;
        d = dt[EntryValue(d) + (bitbuf & Mask(EntryCodeLen(d)))];
      }
      if (d & kExceptional) {
        s.stage = Stage::Bad;
        break;
      }
    }
    bits = bitbuf;
    ORVIX_CONSUME(d);
    const uint32_t dist = ORVIX_VALUE(d, bits);
    uint32_t length = value ^ ((value ^ 1u) & static_cast<uint32_t>(literal_mask));
    // In integers: a bad distance may point before the output buffer.
    const uintptr_t match_src = reinterpret_cast<uintptr_t>(out) - dist;
    const auto literal_src = reinterpret_cast<uintptr_t>(kByteValues + value);
    const auto* src =
        reinterpret_cast<const uint8_t*>(match_src ^ ((match_src ^ literal_src) & literal_mask));

    e = lt[bitbuf & Mask(kLitlenRootBits)];
    // A literal has distance 0 and length 1, so it never takes this branch. Neither does a
    // Deflate match: at most 258 bytes, and the room for them is there.
    const bool before_output = dist > static_cast<size_t>(out - out_begin);
    if (before_output || dist - 1 < 15 || (kDeflate64 && length > 258)) [[unlikely]] {
      if constexpr (kDeflate64) {
        if (static_cast<ptrdiff_t>(length) > c.out_end - out - kCopySlack) [[unlikely]] {
          LeaveLongMatch(s, out - out_begin, length, dist);
          break;
        }
      }
      if (before_output) {
        if (!CopyMatchBeforeOutput(s, out, static_cast<uint32_t>(out - out_begin), dist, length)) break;
        out += length;
        continue;
      }
      CopyMatch(out, dist, length);
      out += length;
      continue;
    }
    // Each 16-byte move reads only bytes that are already final, as dist >= 16 (or a literal
    // reads kByteValues).
    Move16(out, src);
    Move16(out + 16, src + 16);
    if (length > 32) [[unlikely]] {
      uint8_t* const end = out + length;
      out += 32;
      src += 32;
      do {
        Move16(out, src);
        Move16(out + 16, src + 16);
        out += 32;
        src += 32;
      } while (out < end);
      out = end;
      continue;
    }
    out += length;
  }
  c.in = in;
  c.out = out;
  c.bitbuf = bitbuf;
  c.bitsleft = bitsleft & 63;
  c.GiveBackBytes();
}

#undef ORVIX_REFILL
#undef ORVIX_CONSUME
#undef ORVIX_VALUE

template <bool kDeflate64, bool kBmi2>
[[gnu::always_inline]] inline void FastLoopBody(InflateState& s, Cursor& c) {
  if (s.symbols_in_runs)
    BranchingLoop<kDeflate64, kBmi2>(s, c);
  else
    MixedLoop<kDeflate64, kBmi2>(s, c);
}

template <bool kDeflate64>
void FastLoopPlain(InflateState& s, Cursor& c) {
  FastLoopBody<kDeflate64, false>(s, c);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop with BMI2's shifts and bit-field extraction, which take their counts from
// any register and leave the flags alone; chosen at run time.
template <bool kDeflate64>
__attribute__((target("bmi2"))) void FastLoopBmi2(InflateState& s, Cursor& c) {
  FastLoopBody<kDeflate64, true>(s, c);
}

template <bool kDeflate64>
void FastLoop(InflateState& s, Cursor& c) {
  static const bool bmi2 = __builtin_cpu_supports("bmi2");
  if (bmi2)
    FastLoopBmi2<kDeflate64>(s, c);
  else
    FastLoopPlain<kDeflate64>(s, c);
}
#else
template <bool kDeflate64>
void FastLoop(InflateState& s, Cursor& c) {
  FastLoopPlain<kDeflate64>(s, c);
}
#endif

void UpdateWindow(InflateState& s, const uint8_t* data, size_t n) {
  if (n >= s.wsize) {
    std::memcpy(s.window, data + n - s.wsize, s.wsize);
    s.wnext = 0;
    s.whave = s.wsize;
    return;
  }
  uint32_t count = static_cast<uint32_t>(n);
  uint32_t first = std::min(count, s.wsize - s.wnext);
  std::memcpy(s.window + s.wnext, data, first);
  std::memcpy(s.window, data + first, count - first);
  s.wnext = (s.wnext + count) & (s.wsize - 1);
  s.whave = std::min(s.wsize, s.whave + count);
}

// Copies as much of the pending match as the output room allows, from the window and then
// from the output, without writing past the output's end.
bool CopyPending(InflateState& s, Cursor& c) {
  while (s.length != 0) {
    size_t room = static_cast<size_t>(c.out_end - c.out);
    if (room == 0) return false;
    size_t produced = static_cast<size_t>(c.out - c.out_begin);
    size_t n;
    if (s.distance > produced) {
      uint32_t back = static_cast<uint32_t>(s.distance - produced);
      n = std::min<size_t>({s.length, room, back});
      CopyFromWindow(s, c.out, back, static_cast<uint32_t>(n));
    } else {
      n = std::min<size_t>({s.length, room, s.distance});
      std::memcpy(c.out, c.out - s.distance, n);
    }
    c.out += n;
    s.length -= static_cast<uint32_t>(n);
  }
  return true;
}

// Whether a branch on "literal or match" will predict well in a block with this
// literal/length code: when lengths take under 1/8 of the code space (data that did not
// compress, with long literal runs), or when lengths of 35 and more take over 2/5 of the
// lengths' space (similar files one after another: long matches back to back, where the
// copies take most of the time anyway). Text and program binaries give lengths 40-75% of the
// code space, and long ones at most a third of that.
bool SymbolsComeInRuns(const uint8_t* lens, unsigned count) {
  uint32_t lengths = 0, long_lengths = 0;  // code space in units of 2^-15
  for (unsigned sym = 257; sym < count; ++sym) {
    if (lens[sym] == 0) continue;
    uint32_t space = uint32_t{1} << (kMaxCodeLen - lens[sym]);
    lengths += space;
    if (sym >= 273) long_lengths += space;  // symbol 273: lengths 35..42
  }
  return lengths < (uint32_t{1} << kMaxCodeLen) / 8 || long_lengths * 5 > lengths * 2;
}

// Stores one decoded code-length symbol (with its extra bits) of a dynamic header; false for
// a repeat with nothing to repeat or one that runs past the declared count.
bool TakeCodeLen(InflateState& s, unsigned sym, unsigned extra, unsigned count) {
  if (sym < 16) {
    s.lens[s.index++] = static_cast<uint8_t>(sym);
    return true;
  }
  uint8_t value = 0;
  unsigned repeat;
  if (sym == 16) {
    if (s.index == 0) return false;
    value = s.lens[s.index - 1];
    repeat = 3 + extra;
  } else {
    repeat = (sym == 17 ? 3 : 11) + extra;
  }
  if (repeat > count - s.index) return false;
  std::memset(s.lens + s.index, value, repeat);
  s.index += repeat;
  return true;
}

// Decodes code-length symbols with whole-word refills while 8 input bytes remain, leaving
// the rest to the careful loop's byte-at-a-time lookups. A symbol and its extra bits take at
// most 14 bits, and a refill leaves at least 56. Binary data has many small blocks, so the
// headers are part of the decoding time. False for a bad repeat.
bool FastCodeLens(InflateState& s, Cursor& c, unsigned count) {
  const uint8_t* in = c.in;
  uint64_t bitbuf = c.bitbuf;
  unsigned bitsleft = c.bitsleft;
  bool ok = true;
  while (ok && s.index < count && c.in_end - in >= 8) {
    bitbuf |= LoadLe64(in) << bitsleft;
    in += (63 - bitsleft) >> 3;
    bitsleft |= 56;
    uint32_t e = s.code_len_table[bitbuf & Mask(kCodeLenRootBits)];
    unsigned total = EntryTotalBits(e);
    unsigned extra = static_cast<unsigned>((bitbuf & Mask(total)) >> EntryCodeLen(e));
    bitbuf >>= total;
    bitsleft -= total;
    ok = TakeCodeLen(s, EntryValue(e), extra, count);
  }
  c.in = in;
  c.bitbuf = bitbuf;
  c.bitsleft = bitsleft;
  c.GiveBackBytes();
  return ok;
}

template <bool kDeflate64>
int Run(InflateState& s, InflateStream& strm, int flush) {
  Cursor c;
  c.in = c.in_start = strm.next_in;
  c.in_end = c.in + strm.avail_in;
  c.out = c.out_begin = strm.next_out;
  c.out_end = c.out + strm.avail_out;
  c.bitbuf = s.bitbuf;
  c.bitsleft = s.bitsleft;
  uint8_t* adler_from = c.out;
  int result = kInflateOk;

  for (bool more = true; more;) {
    switch (s.stage) {
      case Stage::Header: {
        if (!c.Need(16)) {
          more = false;
          break;
        }
        unsigned cmf = c.Bits(8);
        unsigned flg = (c.Bits(16) >> 8) & 0xFF;
        if ((cmf & 0x0F) != 8 || (cmf >> 4) + 8 > s.window_exp || ((cmf << 8) | flg) % 31 != 0) {
          s.stage = Stage::Bad;
          break;
        }
        c.Drop(16);
        s.adler = 1;
        s.stage = (flg & 0x20) ? Stage::DictId : Stage::BlockHeader;
        break;
      }
      case Stage::DictId: {
        if (!c.Need(32)) {
          more = false;
          break;
        }
        uint32_t id = 0;
        for (int i = 0; i < 4; ++i) {
          id = (id << 8) | c.Bits(8);
          c.Drop(8);
        }
        strm.adler = id;
        s.stage = Stage::DictWait;
        result = kInflateNeedDict;
        more = false;
        break;
      }
      case Stage::DictWait:
        return kInflateStreamError;
      case Stage::BlockHeader: {
        if (!c.Need(3)) {
          more = false;
          break;
        }
        s.last_block = c.Bits(1) != 0;
        unsigned type = (c.Bits(3) >> 1);
        c.Drop(3);
        if (type == 0) {
          c.Drop(c.bitsleft & 7);
          s.stage = Stage::StoredLen;
        } else if (type == 1) {
          const FixedTables& fixed = kDeflate64 ? kFixedDeflate64 : kFixedDeflate;
          s.litlen = fixed.litlen.data();
          s.symbols_in_runs = false;
          s.dist = fixed.dist.data();
          s.stage = Stage::Codes;
        } else if (type == 2) {
          s.stage = Stage::TableCounts;
        } else {
          s.stage = Stage::Bad;
        }
        break;
      }
      case Stage::StoredLen: {
        if (!c.Need(32)) {
          more = false;
          break;
        }
        uint32_t len = c.Bits(16);
        uint32_t nlen = static_cast<uint32_t>((c.bitbuf >> 16) & 0xFFFF);
        if (len != (~nlen & 0xFFFF)) {
          s.stage = Stage::Bad;
          break;
        }
        c.Drop(32);
        s.stored_left = len;
        s.stage = Stage::Stored;
        break;
      }
      case Stage::Stored: {
        while (s.stored_left != 0 && c.bitsleft >= 8 && c.out < c.out_end) {
          *c.out++ = static_cast<uint8_t>(c.Bits(8));
          c.Drop(8);
          --s.stored_left;
        }
        size_t n = std::min<size_t>(
            {s.stored_left, static_cast<size_t>(c.in_end - c.in), static_cast<size_t>(c.out_end - c.out)});
        if (n != 0) std::memcpy(c.out, c.in, n);
        c.in += n;
        c.out += n;
        s.stored_left -= static_cast<uint32_t>(n);
        if (s.stored_left != 0) {
          more = false;
          break;
        }
        s.stage = AfterBlock(s);
        break;
      }
      case Stage::TableCounts: {
        if (!c.Need(14)) {
          more = false;
          break;
        }
        s.hlit = c.Bits(5) + 257;
        s.hdist = ((c.Bits(10) >> 5) & 0x1F) + 1;
        s.hclen = (c.Bits(14) >> 10) + 4;
        c.Drop(14);
        // Deflate64 may declare all 288 and 32 codes; Deflate stops at 286 and 30.
        if (!kDeflate64 && (s.hlit > 286 || s.hdist > 30)) {
          s.stage = Stage::Bad;
          break;
        }
        s.index = 0;
        s.stage = Stage::CodeLens;
        break;
      }
      case Stage::CodeLens: {
        while (s.index < s.hclen && c.Need(3)) {
          s.code_lens[kCodeLenOrder[s.index++]] = static_cast<uint8_t>(c.Bits(3));
          c.Drop(3);
        }
        if (s.index < s.hclen) {
          more = false;
          break;
        }
        for (unsigned i = s.hclen; i < kNumCodeLenSyms; ++i) s.code_lens[kCodeLenOrder[i]] = 0;
        if (!BuildTable(s.code_len_table, kCodeLenTableSize, s.code_lens, kNumCodeLenSyms, kCodeLenRootBits,
                        Kind::CodeLen, kDeflate64, false)) {
          s.stage = Stage::Bad;
          break;
        }
        s.index = 0;
        s.stage = Stage::Lens;
        break;
      }
      case Stage::Lens: {
        const unsigned count = s.hlit + s.hdist;
        bool bad = !FastCodeLens(s, c, count);
        uint32_t e;
        while (!bad && s.index < count && c.Lookup(s.code_len_table, kCodeLenRootBits, e)) {
          unsigned total = EntryTotalBits(e);
          unsigned extra = static_cast<unsigned>((c.bitbuf & Mask(total)) >> EntryCodeLen(e));
          c.Drop(total);
          bad = !TakeCodeLen(s, EntryValue(e), extra, count);
        }
        if (bad) {
          s.stage = Stage::Bad;
          break;
        }
        if (s.index < count) {
          more = false;
          break;
        }
        // A block must be able to end; a missing distance code set is fine until a
        // distance is decoded.
        if (s.lens[256] == 0 ||
            !BuildTable(s.litlen_table, kLitlenTableSize, s.lens, s.hlit, kLitlenRootBits, Kind::Litlen,
                        kDeflate64, false) ||
            !BuildTable(s.dist_table, kDistTableSize, s.lens + s.hlit, s.hdist, kDistRootBits, Kind::Dist,
                        kDeflate64, true)) {
          s.stage = Stage::Bad;
          break;
        }
        s.litlen = s.litlen_table;
        s.dist = s.dist_table;
        s.symbols_in_runs = SymbolsComeInRuns(s.lens, s.hlit);
        s.stage = Stage::Codes;
        break;
      }
      case Stage::Codes: {
        if (c.in_end - c.in >= kFastInMargin && c.out_end - c.out >= kFastOutMargin) {
          FastLoop<kDeflate64>(s, c);
          if (s.stage != Stage::Codes) break;
        }
        uint32_t e;
        if (!c.Lookup(s.litlen, kLitlenRootBits, e)) {
          more = false;
          break;
        }
        if (e & kLiteral) {
          if (c.out == c.out_end) {
            more = false;
            break;
          }
          c.Drop(EntryTotalBits(e));
          *c.out++ = static_cast<uint8_t>(EntryValue(e));
          break;
        }
        if (e & kExceptional) {
          if (e & kEndOfBlock) {
            c.Drop(EntryTotalBits(e));
            s.stage = AfterBlock(s);
          } else {
            s.stage = Stage::Bad;
          }
          break;
        }
        unsigned total = EntryTotalBits(e);
        s.length = EntryValue(e) + static_cast<uint32_t>((c.bitbuf & Mask(total)) >> EntryCodeLen(e));
        c.Drop(total);
        s.stage = Stage::Dist;
        [[fallthrough]];
      }
      case Stage::Dist: {
        uint32_t e;
        if (!c.Lookup(s.dist, kDistRootBits, e)) {
          more = false;
          break;
        }
        if (e & kExceptional) {
          s.stage = Stage::Bad;
          break;
        }
        unsigned total = EntryTotalBits(e);
        uint32_t dist = EntryValue(e) + static_cast<uint32_t>((c.bitbuf & Mask(total)) >> EntryCodeLen(e));
        c.Drop(total);
        if (dist > static_cast<size_t>(c.out - c.out_begin) + s.whave) {
          s.stage = Stage::Bad;
          break;
        }
        s.distance = dist;
        s.stage = Stage::Copy;
        [[fallthrough]];
      }
      case Stage::Copy:
        if (!CopyPending(s, c)) {
          more = false;
          break;
        }
        s.stage = Stage::Codes;
        break;
      case Stage::Check: {
        s.adler = Adler32(s.adler, adler_from, static_cast<size_t>(c.out - adler_from));
        adler_from = c.out;
        c.Drop(c.bitsleft & 7);
        if (!c.Need(32)) {
          more = false;
          break;
        }
        uint32_t stored = 0;
        for (int i = 0; i < 4; ++i) {
          stored = (stored << 8) | c.Bits(8);
          c.Drop(8);
        }
        s.stage = stored == s.adler ? Stage::Done : Stage::Bad;
        break;
      }
      case Stage::Done:
      case Stage::Bad:
        more = false;
        break;
    }
  }

  if (s.stage == Stage::Done) c.GiveBackBytes();
  size_t produced = static_cast<size_t>(c.out - c.out_begin);
  if (s.wrapped && s.stage != Stage::DictWait) {
    s.adler = Adler32(s.adler, adler_from, static_cast<size_t>(c.out - adler_from));
    strm.adler = s.adler;
  }
  if (produced != 0 && s.stage != Stage::Done && s.stage != Stage::Bad)
    UpdateWindow(s, c.out_begin, produced);
  s.bitbuf = c.bitbuf;
  s.bitsleft = c.bitsleft;
  size_t consumed = static_cast<size_t>(c.in - c.in_start);
  strm.next_in = c.in;
  strm.avail_in -= static_cast<uint32_t>(consumed);
  strm.total_in += consumed;
  strm.next_out = c.out;
  strm.avail_out -= static_cast<uint32_t>(produced);
  strm.total_out += produced;

  if (s.stage == Stage::Done) return kInflateStreamEnd;
  if (s.stage == Stage::Bad) return kInflateDataError;
  if (result != kInflateOk) return result;
  if ((consumed == 0 && produced == 0) || flush == kInflateFinish) return kInflateBufError;
  return kInflateOk;
}

}  // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) {
  constexpr uint32_t kBase = 65521;
  // 5552 is the most bytes that can be summed before b may exceed 2^32.
  constexpr size_t kChunk = 5552;
  uint32_t a = adler & 0xFFFF;
  uint32_t b = adler >> 16;
  while (size != 0) {
    size_t n = std::min(size, kChunk);
    size -= n;
    for (size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    data += n;
    a %= kBase;
    b %= kBase;
  }
  return (b << 16) | a;
}

int InflateReset(InflateStream* strm) {
  if (strm == nullptr || strm->state == nullptr) return kInflateStreamError;
  InflateState& s = *strm->state;
  s.stage = s.wrapped ? Stage::Header : Stage::BlockHeader;
  s.last_block = false;
  s.bitbuf = 0;
  s.bitsleft = 0;
  s.stored_left = 0;
  s.length = s.distance = 0;
  s.litlen = s.dist = nullptr;
  s.whave = s.wnext = 0;
  s.adler = 1;
  strm->total_in = strm->total_out = 0;
  strm->adler = s.wrapped ? 1 : 0;
  return kInflateOk;
}

int InflateInit(InflateStream* strm, int window_bits, size_t record_size) {
  if (record_size != sizeof(InflateStream)) return kInflateVersionError;
  if (strm == nullptr) return kInflateStreamError;
  strm->state = nullptr;
  bool deflate64 = strm->mode == InflateMode::Deflate64;
  bool wrapped = window_bits >= 0;
  int exp = (window_bits < 0 ? -window_bits : window_bits) + (deflate64 ? 1 : 0);
  if (exp < 8 || exp > (deflate64 ? 16 : 15)) return kInflateStreamError;

  void* mem = std::calloc(1, sizeof(InflateState));
  if (mem == nullptr) return kInflateMemError;
  auto* s = new (mem) InflateState;
  s->window = static_cast<uint8_t*>(std::calloc(size_t{1} << exp, 1));
  if (s->window == nullptr) {
    s->~InflateState();
    std::free(mem);
    return kInflateMemError;
  }
  s->deflate64 = deflate64;
  s->wrapped = wrapped;
  s->window_exp = static_cast<unsigned>(exp);
  s->wsize = 1u << exp;
  strm->state = s;
  return InflateReset(strm);
}

int Inflate(InflateStream* strm, int flush) {
  if (strm == nullptr || strm->state == nullptr || flush < 0 || flush > 6) return kInflateStreamError;
  if ((strm->next_in == nullptr && strm->avail_in != 0) ||
      (strm->next_out == nullptr && strm->avail_out != 0))
    return kInflateStreamError;
  InflateState& s = *strm->state;
  return s.deflate64 ? Run<true>(s, *strm, flush) : Run<false>(s, *strm, flush);
}

int InflateEnd(InflateStream* strm) {
  if (strm == nullptr || strm->state == nullptr) return kInflateStreamError;
  InflateState* s = strm->state;
  std::free(s->window);
  s->~InflateState();
  std::free(s);
  strm->state = nullptr;
  return kInflateOk;
}

}  // namespace orvix::codecs
