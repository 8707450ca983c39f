// Inflate's fast loops: a literal/length symbol, its match and the next lookup per step, with
// no bounds checks inside the margins the caller guarantees. Two loops, chosen per block (see
// SymbolsComeInRuns in inflate.cpp), each compiled twice: plain and with BMI, chosen at run
// time.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/codecs/inflate_state.h"

namespace orvix::codecs::inflate_detail {
namespace {

// The longest distance a match may have.
template <bool kDeflate64>
constexpr ptrdiff_t MaxDistance() {
  return kDeflate64 ? 65536 : 32768;
}

inline void Move16(uint8_t* to, const uint8_t* from) {
  std::memcpy(to, from, 16);
}
inline void Move8(uint8_t* to, const uint8_t* from) {
  std::memcpy(to, from, 8);
}

// Copies from src forward to out until end, in moves of kStep bytes: the first kFirst bytes
// without looking at end, then one move at a time. Each move reads only bytes that are
// already final as long as kStep is at most the distance between src and out.
template <size_t kStep, size_t kFirst>
[[gnu::always_inline]] inline void CopyForward(uint8_t* out, const uint8_t* src, const uint8_t* end) {
  for (size_t i = 0; i < kFirst; i += kStep) std::memcpy(out + i, src + i, kStep);
  if (out + kFirst >= end) return;
  out += kFirst;
  src += kFirst;
  do {
    std::memcpy(out, src, kStep);
    out += kStep;
    src += kStep;
  } while (out < end);
}

// Copies a match from the output itself. May write up to kCopySlack bytes past the end of
// the match: the fast loop guarantees the room. Most matches are short, so the first 32
// bytes (64 at distances of 16 and more) are copied without looking at the length and the
// loop runs only for longer ones.
inline void CopyMatch(uint8_t* out, uint32_t dist, uint32_t length) {
  uint8_t* const end = out + length;
  const uint8_t* src = out - dist;
  if (dist >= 16) [[likely]] {
    // Source code and similar files have many matches of 33 to 64 bytes; 64 bytes at once
    // spare them a mispredicted branch on the length.
    CopyForward<16, 64>(out, src, end);
  } else if (dist >= 8) {
    CopyForward<8, 32>(out, src, end);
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

// The distance entry MixedLoop takes after a literal: no bits, distance 0, and the next root
// index right at the bottom of the buffer.
constexpr uint64_t kLiteralDistEntry = uint64_t{kLitlenRootBits} << 8;

// The distance entry d looked up after the literal/length entry e, or kLiteralDistEntry when
// e is a literal. A conditional move: compilers make a branch of it, which mispredicts as
// often as literals and matches alternate (in program binaries, all the time).
[[gnu::always_inline]] inline uint64_t DistEntryAfter(uint32_t e, uint64_t d) {
#if defined(__x86_64__) && defined(__GNUC__)
  asm("test %[kind], %[e]\n\tcmovz %[literal], %[d]"
      : [d] "+r"(d)
      : [e] "r"(e), [kind] "i"(kValueKind), [literal] "r"(kLiteralDistEntry)
      : "cc");
  return d;
#else
  return (e & kValueKind) != 0 ? d : kLiteralDistEntry;
#endif
}

// A step's copy: `from` and `length` come in set for a match and are replaced by the
// literal's place in kByteValues and 1 when e is a literal. Conditional moves, as above.
[[gnu::always_inline]] inline void CopyAfter(uint32_t e, uintptr_t literal_from, uintptr_t& from,
                                             uint32_t& length) {
#if defined(__x86_64__) && defined(__GNUC__)
  asm("test %[kind], %[e]\n\tcmovz %[literal_from], %[from]\n\tcmovz %[one], %[length]"
      : [from] "+r"(from), [length] "+r"(length)
      : [e] "r"(e), [kind] "i"(kValueKind), [literal_from] "r"(literal_from), [one] "r"(1u)
      : "cc");
#else
  if ((e & kValueKind) == 0) {
    from = literal_from;
    length = 1;
  }
#endif
}

// The low `e & 0xFF` bits of v (at most 31). BMI2's bzhi takes the count from the low byte
// of a register as it is, so a table entry serves as the count without masking.
template <bool kBmi2>
[[gnu::always_inline]] inline uint64_t LowBits(uint64_t v, uint64_t e) {
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (kBmi2) {
    uint64_t r;
    asm("bzhi %2, %1, %0" : "=r"(r) : "rm"(v), "r"(e));
    return r;
  }
#endif
  return v & Mask(e & 63);
}

// The bit field of v that starts at bit `field & 0xFF` and is `(field >> 8) & 0xFF` bits
// wide (both under 64). BMI's bextr reads both from the low two bytes of a register, so a
// table entry, or a distance entry shifted down by 16, serves as the field as it is.
template <bool kBmi2>
[[gnu::always_inline]] inline uint64_t Field(uint64_t v, uint64_t field) {
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (kBmi2) {
    uint64_t r;
    asm("bextr %2, %1, %0" : "=r"(r) : "rm"(v), "r"(field));
    return r;
  }
#endif
  return (v >> (field & 63)) & Mask((field >> 8) & 63);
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
#define ORVIX_CONSUME(e)                  \
  do {                                    \
    bitbuf >>= ((e)&63);                  \
    bitsleft -= static_cast<uint32_t>(e); \
  } while (0)
// The value of a literal/length entry: the literal, or the length's base plus the extra
// bits that follow its code in `bits` (the bit buffer before the entry was consumed).
#define ORVIX_LITLEN_VALUE(e, bits) \
  (LitlenValue(e) + static_cast<uint32_t>(LowBits<kBmi2>((bits), (e)) >> LitlenCodeLen(e)))
// The same for a distance entry, whose extra bits field is stored ready for Field.
#define ORVIX_DIST_VALUE(d, bits) (DistValue(d) + static_cast<uint32_t>(Field<kBmi2>((bits), (d) >> 16)))

// For blocks where literals or long matches come in runs (SymbolsComeInRuns), so that a
// branch on "literal" predicts well. A step decodes up to three literals, or up to two and
// a match. Each entry's bits are consumed before its kind is tested, so the next lookup
// starts without waiting for the test; `bits` keeps the buffer from before the last one
// consumed, for its extra bits. These blocks' literals are of kRunLiteralKind, whose width
// extracts the next literal/length index after the literal in one step.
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
  const uint64_t* const dt = s.dist;

  ORVIX_REFILL();
  uint32_t e = lt[bitbuf & Mask(kLitlenRootBits)];
  while (in <= in_last && out <= out_last) {
    // Here e is the root entry of the bits at the bottom of bitbuf, not yet consumed. After
    // a refill all 64 bits of bitbuf are stream bits. Three root literals take at most 33 of
    // them, and two and a length (or a subtable link, its subtable entry and extra bits) at
    // most 42, leaving enough for the next root lookup or the distance's root lookup.
    ORVIX_REFILL();
    uint64_t bits = bitbuf;
    ORVIX_CONSUME(e);
    if (e & kRunLiteralFlag) {
      uint32_t lit = LitlenValue(e);
      e = lt[Field<kBmi2>(bits, e)];
      bits = bitbuf;
      ORVIX_CONSUME(e);
      *out++ = static_cast<uint8_t>(lit);
      if (e & kRunLiteralFlag) {
        lit = LitlenValue(e);
        e = lt[Field<kBmi2>(bits, e)];
        bits = bitbuf;
        ORVIX_CONSUME(e);
        *out++ = static_cast<uint8_t>(lit);
        if (e & kRunLiteralFlag) {
          lit = LitlenValue(e);
          e = lt[Field<kBmi2>(bits, e)];
          *out++ = static_cast<uint8_t>(lit);
          continue;
        }
      }
    }
    if (e & kExceptional) [[unlikely]] {
      // A subtable link's bits are the root's: consumed above, they leave the subtable
      // index at the bottom.
      if (e & kSubtable) {
        e = lt[LitlenValue(e) + (bitbuf & Mask(LitlenCodeLen(e)))];
        bits = bitbuf;
        ORVIX_CONSUME(e);
        if (e & kRunLiteralFlag) {
          *out++ = static_cast<uint8_t>(LitlenValue(e));
          e = lt[bitbuf & Mask(kLitlenRootBits)];
          continue;
        }
      }
      if (e & kExceptional) {
        if (e & kEndOfBlock) {
          s.stage = AfterBlock(s);
        } else {
          s.stage = Stage::Bad;
        }
        break;
      }
    }
    uint32_t length = ORVIX_LITLEN_VALUE(e, bits);
    uint64_t d;
    if constexpr (kDeflate64) {
      // Deflate64's 16 length bits may leave too few for the distance's root lookup.
      ORVIX_REFILL();
      d = dt[bitbuf & Mask(kDistRootBits)];
    } else {
      // The distance code follows the length's bits in `bits`: its root index is extracted
      // from there, in parallel with consuming the length.
      d = dt[Field<kBmi2>(bits, e)];
    }
    // Refill while the distance entry loads: it needs only bitbuf, which is ready first.
    // After the distance (at most 15+13 bits) at least 28 bits are left for the next lookup.
    ORVIX_REFILL();
    if (d & kDistExceptional) [[unlikely]] {
      if (d & kDistSubtable) {
        bitbuf >>= kDistRootBits;
        bitsleft -= kDistRootBits;
        d = dt[DistValue(d) + (bitbuf & Mask(DistCodeLen(d)))];
      }
      if (d & kDistExceptional) {
        s.stage = Stage::Bad;
        break;
      }
    }
    bits = bitbuf;
    ORVIX_CONSUME(d);
    uint32_t dist = ORVIX_DIST_VALUE(d, bits);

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
template <bool kDeflate64, bool kBmi2, bool kNearOutputStart>
[[gnu::always_inline]] inline void MixedLoop(InflateState& s, Cursor& c) {
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  uint64_t bitbuf = c.bitbuf;
  uint32_t bitsleft = c.bitsleft;
  const uint8_t* const in_last = c.in_end - kFastInMargin;
  // Near the start of this call's output the loop stops once a match can no longer reach
  // back past it, so that the rest of the call runs without that check.
  uint8_t* const out_last =
      kNearOutputStart ? std::min(c.out_end - kFastOutMargin, c.out_begin + MaxDistance<kDeflate64>())
                       : c.out_end - kFastOutMargin;
  uint8_t* const out_begin = c.out_begin;
  const uint32_t* const lt = s.litlen;
  const uint64_t* const dt = s.dist;

  ORVIX_REFILL();
  uint32_t e = lt[bitbuf & Mask(kLitlenRootBits)];
  while (in <= in_last && out <= out_last) {
    // Here e is the root entry of the bits at the bottom of bitbuf. The refill needs only
    // bitbuf, which is ready before the entry being loaded, so it costs the chain of
    // dependent lookups nothing. After it all 64 bits of bitbuf are stream bits: a
    // literal/length takes at most 11+4+5 of them, a distance 8+7+13 more, and the next
    // root lookup 11.
    ORVIX_REFILL();
    if (e & kExceptional) [[unlikely]] {
      if (e & kSubtable) {
        bitbuf >>= kLitlenRootBits;
        bitsleft -= kLitlenRootBits;
        e = lt[LitlenValue(e) + (bitbuf & Mask(LitlenCodeLen(e)))];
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
    // The chain from one symbol's entry to the next runs through two extractions and two
    // loads: the entry's kind byte is the width of the distance index after its bits (8 for
    // a length, 0 for a literal), and a distance entry's second byte the width of the next
    // root index after its own.
    uint64_t bits = bitbuf;
    const uint64_t dist_index = Field<kBmi2>(bits, e);
    ORVIX_CONSUME(e);
    // A literal's entry has no extra bits, so this is its byte.
    const uint32_t value = ORVIX_LITLEN_VALUE(e, bits);
    // Deflate64's 16 length bits need another refill.
    if constexpr (kDeflate64) ORVIX_REFILL();

    // After a literal the distance entry is one with no bits and distance 0.
    uint64_t d = DistEntryAfter(e, dt[dist_index]);
    if (d & kDistExceptional) [[unlikely]] {
      if (d & kDistSubtable) {
        bitbuf >>= kDistRootBits;
        bitsleft -= kDistRootBits;
        d = dt[DistValue(d) + (bitbuf & Mask(DistCodeLen(d)))];
      }
      if (d & kDistExceptional) {
        s.stage = Stage::Bad;
        break;
      }
    }
    bits = bitbuf;
    const uint64_t next_index = Field<kBmi2>(bits, d);
    ORVIX_CONSUME(d);
    const uint32_t dist = ORVIX_DIST_VALUE(d, bits);
    // In integers: a bad distance may point before the output buffer.
    uintptr_t from = reinterpret_cast<uintptr_t>(out) - dist;
    uint32_t length = value;
    CopyAfter(e, reinterpret_cast<uintptr_t>(kByteValues + value), from, length);
    const auto* src = reinterpret_cast<const uint8_t*>(from);

    e = lt[next_index];
    // A literal has distance 0 and length 1, so it never takes this branch. Neither does a
    // Deflate match: at most 258 bytes, and the room for them is there.
    const bool before_output = kNearOutputStart && dist > static_cast<size_t>(out - out_begin);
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
#undef ORVIX_LITLEN_VALUE
#undef ORVIX_DIST_VALUE

template <bool kDeflate64, bool kBmi2>
[[gnu::always_inline]] inline void FastLoopBody(InflateState& s, Cursor& c) {
  if (s.symbols_in_runs) {
    BranchingLoop<kDeflate64, kBmi2>(s, c);
    return;
  }
  // MixedLoop is short enough for the check on matches that reach back past this call's
  // output to count, so it runs in two parts: with the check until MaxDistance bytes are
  // out, then without. (BranchingLoop's copies take longer than the check.)
  if (c.out - c.out_begin <= MaxDistance<kDeflate64>()) {
    MixedLoop<kDeflate64, kBmi2, true>(s, c);
    if (s.stage != Stage::Codes || c.out - c.out_begin <= MaxDistance<kDeflate64>()) return;
  }
  MixedLoop<kDeflate64, kBmi2, false>(s, c);
}

template <bool kDeflate64>
void FastLoopPlain(InflateState& s, Cursor& c) {
  FastLoopBody<kDeflate64, false>(s, c);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops with BMI's bit-field instructions (bzhi, bextr, shrx), which take their
// counts from any register, as they come in table entries, and leave the flags alone.
template <bool kDeflate64>
__attribute__((target("bmi,bmi2"))) void FastLoopBmi2(InflateState& s, Cursor& c) {
  FastLoopBody<kDeflate64, true>(s, c);
}
#endif

FastLoopBuild BestFastLoopBuild() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")) return FastLoopBuild::Bmi2;
#endif
  return FastLoopBuild::Plain;
}

std::atomic<FastLoopBuild>& ChosenFastLoopBuild() {
  static std::atomic<FastLoopBuild> chosen{BestFastLoopBuild()};
  return chosen;
}

}  // namespace

bool FastLoopBuildSupported(FastLoopBuild build) {
  return build == FastLoopBuild::Plain || BestFastLoopBuild() == build;
}

void UseFastLoopBuild(FastLoopBuild build) {
  ChosenFastLoopBuild().store(build, std::memory_order_relaxed);
}

template <bool kDeflate64>
void FastLoop(InflateState& s, Cursor& c) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (ChosenFastLoopBuild().load(std::memory_order_relaxed) == FastLoopBuild::Bmi2) {
    FastLoopBmi2<kDeflate64>(s, c);
    return;
  }
#endif
  FastLoopPlain<kDeflate64>(s, c);
}

template void FastLoop<false>(InflateState& s, Cursor& c);
template void FastLoop<true>(InflateState& s, Cursor& c);

}  // namespace orvix::codecs::inflate_detail
