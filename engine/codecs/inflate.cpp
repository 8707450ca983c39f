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

#include "engine/codecs/inflate_state.h"

namespace orvix::codecs {

using namespace inflate_tables;
using namespace inflate_detail;

namespace {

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
    unsigned extra = static_cast<unsigned>((bitbuf & Mask(total)) >> LitlenCodeLen(e));
    bitbuf >>= total;
    bitsleft -= total;
    ok = TakeCodeLen(s, LitlenValue(e), extra, count);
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
        if (!BuildTable<LitlenFormat>(s.code_len_table, kCodeLenTableSize, s.code_lens, kNumCodeLenSyms,
                                      kCodeLenRootBits, TemplatesOf(kDeflate64).code_len.data(), false)) {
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
        while (!bad && s.index < count && c.Lookup<LitlenFormat>(s.code_len_table, kCodeLenRootBits, e)) {
          unsigned total = EntryTotalBits(e);
          unsigned extra = static_cast<unsigned>((c.bitbuf & Mask(total)) >> LitlenCodeLen(e));
          c.Drop(total);
          bad = !TakeCodeLen(s, LitlenValue(e), extra, count);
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
        s.symbols_in_runs = SymbolsComeInRuns(s.lens, s.hlit);
        if (s.lens[256] == 0 ||
            !BuildTable<LitlenFormat>(s.litlen_table, kLitlenTableSize, s.lens, s.hlit, kLitlenRootBits,
                                      s.symbols_in_runs ? TemplatesOf(kDeflate64).litlen_runs.data()
                                                        : TemplatesOf(kDeflate64).litlen.data(),
                                      false) ||
            !BuildTable<DistFormat>(s.dist_table, kDistTableSize, s.lens + s.hlit, s.hdist, kDistRootBits,
                                    TemplatesOf(kDeflate64).dist.data(), true)) {
          s.stage = Stage::Bad;
          break;
        }
        s.litlen = s.litlen_table;
        s.dist = s.dist_table;
        s.stage = Stage::Codes;
        break;
      }
      case Stage::Codes: {
        if (c.in_end - c.in >= kFastInMargin && c.out_end - c.out >= kFastOutMargin) {
          FastLoop<kDeflate64>(s, c);
          if (s.stage != Stage::Codes) break;
        }
        uint32_t e;
        if (!c.Lookup<LitlenFormat>(s.litlen, kLitlenRootBits, e)) {
          more = false;
          break;
        }
        if (IsLiteral(e)) {
          if (c.out == c.out_end) {
            more = false;
            break;
          }
          c.Drop(EntryTotalBits(e));
          *c.out++ = static_cast<uint8_t>(LitlenValue(e));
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
        s.length = LitlenValue(e) + static_cast<uint32_t>((c.bitbuf & Mask(total)) >> LitlenCodeLen(e));
        c.Drop(total);
        s.stage = Stage::Dist;
        [[fallthrough]];
      }
      case Stage::Dist: {
        uint64_t e;
        if (!c.Lookup<DistFormat>(s.dist, kDistRootBits, e)) {
          more = false;
          break;
        }
        if (e & kDistExceptional) {
          s.stage = Stage::Bad;
          break;
        }
        unsigned total = EntryTotalBits(e);
        uint32_t dist = DistValue(e) + static_cast<uint32_t>((c.bitbuf & Mask(total)) >> DistCodeLen(e));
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
  s.litlen = nullptr;
  s.dist = nullptr;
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
