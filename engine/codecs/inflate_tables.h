// Decode tables for DEFLATE (RFC 1951) and its 64 KiB-window variant Deflate64: the
// length and distance symbol values, the table entry format, the canonical-Huffman table
// builder, and the fixed-code tables of both modes, built at compile time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace orvix::codecs::inflate_tables {

// Table entry layout (32 bits). One lookup of the low `root` bits of the bit buffer gives
// everything needed to decode a literal, an end of block, or a length/distance with its
// extra bits:
//
//   31               16 15  14  13  12 11      8 7          0
//  +-------------------+---+---+---+---+--------+------------+
//  | value             | X | L | E | S | codelen| total bits |
//  +-------------------+---+---+---+---+--------+------------+
//
//   value       literal byte, length or distance base, code-length symbol, or (S) the
//               index of the subtable
//   X           exceptional: end of block, subtable link or an invalid code; tested once
//               per symbol so that the common cases pay for a single branch
//   L           literal
//   E           end of block (with X)
//   S           subtable link (with X); `codelen` is then the subtable's index width and
//               `total bits` the root width to drop before indexing it
//   codelen     length of the Huffman code itself (within the subtable for long codes)
//   total bits  codelen + extra bits: the decoded value is
//               value + ((bitbuf & mask(total)) >> codelen)
//
// An X entry with neither E nor S is invalid (a code not in the set, symbols 286 and 287,
// distance codes 30 and 31 in Deflate mode): decoding it is a data error.
inline constexpr uint32_t kExceptional = 1u << 15;
inline constexpr uint32_t kLiteral = 1u << 14;
inline constexpr uint32_t kEndOfBlock = 1u << 13;
inline constexpr uint32_t kSubtable = 1u << 12;

constexpr unsigned EntryTotalBits(uint32_t e) {
  return e & 0xFF;
}
constexpr unsigned EntryCodeLen(uint32_t e) {
  return (e >> 8) & 0xF;
}
constexpr unsigned EntryValue(uint32_t e) {
  return e >> 16;
}

inline constexpr unsigned kMaxCodeLen = 15;
inline constexpr unsigned kNumLitlenSyms = 288;  // 286 and 287 take code space but never decode
inline constexpr unsigned kNumDistSyms = 32;     // 30 and 31 are Deflate64 only
inline constexpr unsigned kNumCodeLenSyms = 19;

// Root widths. 11 bits decode nearly every literal/length of real data in one lookup;
// longer codes go through one subtable.
inline constexpr unsigned kLitlenRootBits = 11;
inline constexpr unsigned kDistRootBits = 8;
inline constexpr unsigned kCodeLenRootBits = 7;  // code-length codes are at most 7 bits

// Table sizes. A complete code puts at least k+1 symbols into a subtable of 2^k entries,
// so subtables add at most 288 * 16/5 < 922 entries to the literal/length root table
// (k <= 15-11 = 4) and 32 * 128/8 = 512 to the distance root table (k <= 7). Incomplete
// codes (only one code of length 1) need no subtable. The builder checks the bound anyway.
inline constexpr size_t kLitlenTableSize = (size_t{1} << kLitlenRootBits) + 922;
inline constexpr size_t kDistTableSize = (size_t{1} << kDistRootBits) + 512;
inline constexpr size_t kCodeLenTableSize = size_t{1} << kCodeLenRootBits;

// Length symbols 257..285 (RFC 1951 3.2.5). Deflate64 redefines 285 as base 3 with 16 extra
// bits (lengths 3..65538).
inline constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                         15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                         67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr uint16_t kDeflate64LongBase = 3;
inline constexpr uint8_t kDeflate64LongExtra = 16;

// Distance codes 0..31; 30 and 31 (32769 and 49153, 14 extra bits) exist only in Deflate64.
inline constexpr std::array<uint16_t, 32> kDistBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
inline constexpr std::array<uint8_t, 32> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// Order in which a dynamic header lists the code-length code lengths (RFC 1951 3.2.7).
inline constexpr std::array<uint8_t, 19> kCodeLenOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Entry templates: value, flags and extra-bit count (in the total-bits field) of a symbol
// before its code length is known.
constexpr uint32_t LitlenTemplate(unsigned sym, bool deflate64) {
  if (sym < 256) return (sym << 16) | kLiteral;
  if (sym == 256) return kExceptional | kEndOfBlock;
  if (sym >= 286) return kExceptional;
  unsigned i = sym - 257;
  if (sym == 285 && deflate64) return (uint32_t{kDeflate64LongBase} << 16) | kDeflate64LongExtra;
  return (uint32_t{kLengthBase[i]} << 16) | kLengthExtra[i];
}

constexpr uint32_t DistTemplate(unsigned sym, bool deflate64) {
  if (sym >= 30 && !deflate64) return kExceptional;
  return (uint32_t{kDistBase[sym]} << 16) | kDistExtra[sym];
}

// Extra bits of code-length symbols 16, 17, 18 (repeat previous, repeat zero 3..10 and
// 11..138 times).
constexpr uint32_t CodeLenTemplate(unsigned sym) {
  unsigned extra = sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0;
  return (sym << 16) | extra;
}

constexpr std::array<uint8_t, 256> MakeByteReversal() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    t[b] = static_cast<uint8_t>(r);
  }
  return t;
}
inline constexpr std::array<uint8_t, 256> kByteReversal = MakeByteReversal();

// The low `len` bits of code in reverse order (len <= 15); a header's tables are rebuilt for
// every dynamic block, so this is a lookup rather than a loop over the bits.
constexpr unsigned ReverseBits(unsigned code, unsigned len) {
  unsigned r16 = (unsigned{kByteReversal[code & 0xFF]} << 8) | kByteReversal[(code >> 8) & 0xFF];
  return r16 >> (16 - len);
}

enum class Kind { Litlen, Dist, CodeLen };

// Every symbol's entry template for one mode, looked up by the builder instead of decided
// per symbol.
struct Templates {
  std::array<uint32_t, kNumLitlenSyms> litlen{};
  std::array<uint32_t, kNumDistSyms> dist{};
  std::array<uint32_t, kNumCodeLenSyms> code_len{};
};

constexpr Templates MakeTemplates(bool deflate64) {
  Templates t;
  for (unsigned s = 0; s < kNumLitlenSyms; ++s) t.litlen[s] = LitlenTemplate(s, deflate64);
  for (unsigned s = 0; s < kNumDistSyms; ++s) t.dist[s] = DistTemplate(s, deflate64);
  for (unsigned s = 0; s < kNumCodeLenSyms; ++s) t.code_len[s] = CodeLenTemplate(s);
  return t;
}
inline constexpr Templates kDeflateTemplates = MakeTemplates(false);
inline constexpr Templates kDeflate64Templates = MakeTemplates(true);

constexpr const uint32_t* TemplatesFor(Kind kind, bool deflate64) {
  const Templates& t = deflate64 ? kDeflate64Templates : kDeflateTemplates;
  return kind == Kind::Litlen ? t.litlen.data() : kind == Kind::Dist ? t.dist.data() : t.code_len.data();
}

// A symbol's entry for a code of `len` bits (counted within its subtable for long codes).
constexpr uint32_t MakeEntry(uint32_t tmpl, unsigned len) {
  return (tmpl & ~uint32_t{0xFF}) | (len << 8) | (len + (tmpl & 0xFF));
}

// Builds the decode table for one Huffman code from its code lengths. Returns false for a
// code the format does not allow: over-subscribed, or incomplete other than a single code
// of length 1 (RFC 1951 leaves that one case for a lone distance code). An empty code (all
// lengths 0) is accepted when allow_empty is set: every lookup then yields an invalid
// entry, so the error comes only if the code is used.
//
// Codes are placed in canonical order (by length, then symbol), which is also the order of
// their root prefixes, so the long codes under one prefix come one after another and each
// subtable is finished before the next begins. Binary data has many small dynamic blocks,
// so the build is part of the decoding time.
constexpr bool BuildTable(uint32_t* table, size_t capacity, const uint8_t* lens, unsigned num_syms,
                          unsigned root_bits, Kind kind, bool deflate64, bool allow_empty) {
  unsigned count[kMaxCodeLen + 1] = {};
  for (unsigned s = 0; s < num_syms; ++s) ++count[lens[s]];
  count[0] = 0;

  int left = 1;
  unsigned max_len = 0;
  for (unsigned len = 1; len <= kMaxCodeLen; ++len) {
    left = (left << 1) - static_cast<int>(count[len]);
    if (left < 0) return false;
    if (count[len] != 0) max_len = len;
  }
  if (left > 0) {
    bool lone_code = max_len == 1 && count[1] == 1;
    if (!lone_code && !(max_len == 0 && allow_empty)) return false;
  }

  const unsigned root_size = 1u << root_bits;
  if (capacity < root_size) return false;
  // Only an incomplete code leaves entries that no code covers; they decode as invalid.
  const uint32_t invalid = kExceptional | (max_len << 8) | max_len;
  if (max_len == 0) {
    for (unsigned i = 0; i < root_size; ++i) table[i] = invalid;
    return true;
  }

  // Symbols in canonical order: a counting sort by code length.
  unsigned next[kMaxCodeLen + 1] = {};
  for (unsigned len = 1; len < kMaxCodeLen; ++len) next[len + 1] = next[len] + count[len];
  uint16_t sorted[kNumLitlenSyms] = {};
  for (unsigned s = 0; s < num_syms; ++s)
    if (lens[s] != 0) sorted[next[lens[s]]++] = static_cast<uint16_t>(s);

  const uint32_t* tmpl = TemplatesFor(kind, deflate64);
  unsigned i = 0;     // position in sorted
  unsigned code = 0;  // canonical code of sorted[i]
  unsigned len = 1;

  // Root table, one code length at a time: once the codes of up to len bits are in the first
  // 2^len entries, those entries repeat every 2^len positions (the table is indexed by the
  // code's bits reversed), so copying the filled part after itself extends it by one bit.
  table[0] = table[1] = invalid;
  unsigned filled = 2;
  for (; len <= max_len && len <= root_bits; ++len) {
    if (len > 1) {
      std::copy(table, table + filled, table + filled);
      filled *= 2;
    }
    for (unsigned n = count[len]; n != 0; --n, ++i, ++code)
      table[ReverseBits(code, len)] = MakeEntry(tmpl[sorted[i]], len);
    code <<= 1;
  }
  for (; filled < root_size; filled *= 2) std::copy(table, table + filled, table + filled);

  // Subtables for the codes longer than the root.
  size_t used = root_size;
  unsigned prefix = root_size;  // root entry of the current subtable; none yet
  unsigned start = 0, width = 0;
  for (; len <= max_len; ++len) {
    for (unsigned n = count[len]; n != 0; --n, ++i, ++code) {
      unsigned rev = ReverseBits(code, len);
      if ((rev & (root_size - 1)) != prefix) {
        // A new prefix: its subtable is as wide as the code space left under it needs. The
        // codes still to come of each length fill it from the shortest up.
        prefix = rev & (root_size - 1);
        width = len - root_bits;
        int room = 1 << width;
        for (unsigned l = len; l < max_len; ++l, ++width, room <<= 1) {
          room -= static_cast<int>(l == len ? n : count[l]);
          if (room <= 0) break;
        }
        if (used + (size_t{1} << width) > capacity) return false;
        start = static_cast<unsigned>(used);
        table[prefix] = (uint32_t{start} << 16) | kExceptional | kSubtable | (width << 8) | root_bits;
        used += size_t{1} << width;
      }
      unsigned sub = len - root_bits;
      uint32_t e = MakeEntry(tmpl[sorted[i]], sub);
      for (unsigned k = rev >> root_bits; k < (1u << width); k += 1u << sub) table[start + k] = e;
    }
    code <<= 1;
  }
  return true;
}

// The fixed-code block tables (RFC 1951 3.2.6): literal/length 0-143 8 bits, 144-255 9 bits,
// 256-279 7 bits, 280-287 8 bits; 32 distance codes of 5 bits, of which 30 and 31 are invalid
// in Deflate mode.
struct FixedTables {
  std::array<uint32_t, kLitlenTableSize> litlen{};
  std::array<uint32_t, kDistTableSize> dist{};
};

constexpr FixedTables MakeFixedTables(bool deflate64) {
  FixedTables t;
  uint8_t lens[kNumLitlenSyms] = {};
  for (unsigned s = 0; s < kNumLitlenSyms; ++s) lens[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  BuildTable(t.litlen.data(), t.litlen.size(), lens, kNumLitlenSyms, kLitlenRootBits, Kind::Litlen, deflate64,
             false);
  uint8_t dist_lens[kNumDistSyms] = {};
  for (auto& l : dist_lens) l = 5;
  BuildTable(t.dist.data(), t.dist.size(), dist_lens, kNumDistSyms, kDistRootBits, Kind::Dist, deflate64,
             false);
  return t;
}

inline constexpr FixedTables kFixedDeflate = MakeFixedTables(false);
inline constexpr FixedTables kFixedDeflate64 = MakeFixedTables(true);

}  // namespace orvix::codecs::inflate_tables
