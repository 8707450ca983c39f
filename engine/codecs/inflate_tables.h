// Decode tables for DEFLATE (RFC 1951) and its 64 KiB-window variant Deflate64: the
// length and distance symbol values, the table entry format, the canonical-Huffman table
// builder, and the fixed-code tables of both modes, built at compile time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace orvix::codecs::inflate_tables {

// Literal/length entries (32 bits), also used for the code-length code. One lookup of the
// low `root` bits of the bit buffer gives everything needed to decode a literal, an end of
// block, or a length with its extra bits:
//
//   31          20 19     16 15       8 7          0
//  +--------------+---------+----------+------------+
//  | value        | codelen | kind     | total bits |
//  +--------------+---------+----------+------------+
//
//   value       literal byte, length base, code-length symbol, or the subtable's index
//   codelen     length of the Huffman code itself (within its subtable for long codes), or
//               the subtable's index width for a link
//   kind        what the entry is: a literal (0, or kRunLiteralKind in the tables of blocks
//               whose symbols come in runs), a value with extra bits (kValueKind: a length
//               or a code-length symbol), or one of the exceptional kinds, which have their
//               own bits: end of block, subtable link, invalid code
//   total bits  codelen + extra bits: the decoded value is
//               value + ((bitbuf & mask(total)) >> codelen); a link's root width
//
// The kind byte doubles as the width of the lookup that follows the symbol: BMI's bextr
// takes a bit field's start and width from a register's low two bytes, so an entry extracts
// the next table index after its own bits in one instruction. After a length that is the
// distance's root index (8 bits). After a literal it depends on the loop: the branch-free
// loop looks up a distance it then ignores, so 0 bits keep that lookup harmless; the
// branching loop looks up the next literal/length (11 bits). A block's table is built for
// the loop that decodes it. The fast loops branch away from exceptional entries before
// using their kind as a width.
inline constexpr uint32_t kValueKind = 0x0800;
inline constexpr uint32_t kRunLiteralKind = 0x0B00;  // the literal/length root width, 11
inline constexpr uint32_t kRunLiteralFlag = 0x0100;  // set in kRunLiteralKind only
inline constexpr uint32_t kEndOfBlock = 0x1000;
inline constexpr uint32_t kSubtable = 0x2000;
inline constexpr uint32_t kInvalid = 0x4000;
inline constexpr uint32_t kExceptional = kEndOfBlock | kSubtable | kInvalid;
static_assert((kRunLiteralFlag & (kRunLiteralKind & ~(kValueKind | kExceptional))) != 0 &&
              (kRunLiteralFlag & (kValueKind | kExceptional)) == 0);

constexpr unsigned EntryTotalBits(uint64_t e) {
  return e & 0xFF;
}
constexpr bool IsLiteral(uint32_t e) {
  return (e & 0xFF00) == 0 || (e & 0xFF00) == kRunLiteralKind;
}
constexpr unsigned LitlenValue(uint32_t e) {
  return e >> 20;
}
constexpr unsigned LitlenCodeLen(uint32_t e) {
  return (e >> 16) & 0xF;
}

// Distance entries (64 bits):
//
//   63  62  61   48 47       32 31       24 23       16 15       8 7          0
//  +---+---+-------+-----------+-----------+-----------+----------+------------+
//  | X | S |       | value     | extra     | codelen   | 11       | total bits |
//  +---+---+-------+-----------+-----------+-----------+----------+------------+
//
//   X           exceptional: a subtable link (with S) or an invalid code (distance codes
//               30 and 31 in Deflate mode, a code not in the set)
//   value       distance base, or the subtable's index
//   extra       number of extra bits; with codelen it is the bextr field of the extra bits
//   codelen     as for literal/length entries (a link's index width)
//   11          the literal/length root width: the next symbol's index is extracted right
//               after this entry's bits
inline constexpr uint64_t kDistExceptional = uint64_t{1} << 63;
inline constexpr uint64_t kDistSubtable = uint64_t{1} << 62;

constexpr unsigned DistValue(uint64_t e) {
  return static_cast<unsigned>(e >> 32) & 0xFFFF;
}
constexpr unsigned DistCodeLen(uint64_t e) {
  return static_cast<unsigned>(e >> 16) & 0xFF;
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
static_assert(kRunLiteralKind == kLitlenRootBits << 8 && kValueKind == kDistRootBits << 8);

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

// Entry templates: everything of a symbol's entry but its code length (the extra-bit count
// stands in the total-bits field).
constexpr uint32_t LitlenTemplate(unsigned sym, bool deflate64, bool in_runs) {
  if (sym < 256) return (sym << 20) | (in_runs ? kRunLiteralKind : 0);
  if (sym == 256) return kEndOfBlock;
  if (sym >= 286) return kInvalid;
  unsigned i = sym - 257;
  if (sym == 285 && deflate64) return (uint32_t{kDeflate64LongBase} << 20) | kValueKind | kDeflate64LongExtra;
  return (uint32_t{kLengthBase[i]} << 20) | kValueKind | kLengthExtra[i];
}

constexpr uint64_t DistTemplate(unsigned sym, bool deflate64) {
  constexpr uint64_t kNextRoot = uint64_t{kLitlenRootBits} << 8;
  if (sym >= 30 && !deflate64) return kDistExceptional | kNextRoot;
  return (uint64_t{kDistBase[sym]} << 32) | (uint64_t{kDistExtra[sym]} << 24) | kNextRoot | kDistExtra[sym];
}

// Extra bits of code-length symbols 16, 17, 18 (repeat previous, repeat zero 3..10 and
// 11..138 times).
constexpr uint32_t CodeLenTemplate(unsigned sym) {
  unsigned extra = sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0;
  return (sym << 20) | kValueKind | extra;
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

// Every symbol's entry template for one mode, looked up by the builder instead of decided
// per symbol.
struct Templates {
  std::array<uint32_t, kNumLitlenSyms> litlen{};
  std::array<uint32_t, kNumLitlenSyms> litlen_runs{};  // for blocks whose symbols come in runs
  std::array<uint64_t, kNumDistSyms> dist{};
  std::array<uint32_t, kNumCodeLenSyms> code_len{};
};

constexpr Templates MakeTemplates(bool deflate64) {
  Templates t;
  for (unsigned s = 0; s < kNumLitlenSyms; ++s) t.litlen[s] = LitlenTemplate(s, deflate64, false);
  for (unsigned s = 0; s < kNumLitlenSyms; ++s) t.litlen_runs[s] = LitlenTemplate(s, deflate64, true);
  for (unsigned s = 0; s < kNumDistSyms; ++s) t.dist[s] = DistTemplate(s, deflate64);
  for (unsigned s = 0; s < kNumCodeLenSyms; ++s) t.code_len[s] = CodeLenTemplate(s);
  return t;
}
inline constexpr Templates kDeflateTemplates = MakeTemplates(false);
inline constexpr Templates kDeflate64Templates = MakeTemplates(true);

constexpr const Templates& TemplatesOf(bool deflate64) {
  return deflate64 ? kDeflate64Templates : kDeflateTemplates;
}

// The two entry formats, for the builder: literal/length (and code-length) entries and
// distance entries.
struct LitlenFormat {
  using Entry = uint32_t;
  static constexpr bool IsLink(Entry e) { return (e & kSubtable) != 0; }
  static constexpr unsigned LinkStart(Entry e) { return LitlenValue(e); }
  static constexpr unsigned LinkWidth(Entry e) { return LitlenCodeLen(e); }
  static constexpr Entry Invalid(unsigned max_len) { return kInvalid | (max_len << 16) | max_len; }
  static constexpr Entry Link(unsigned start, unsigned width, unsigned root_bits) {
    return (start << 20) | (width << 16) | kSubtable | root_bits;
  }
};

struct DistFormat {
  using Entry = uint64_t;
  static constexpr bool IsLink(Entry e) { return (e & kDistSubtable) != 0; }
  static constexpr unsigned LinkStart(Entry e) { return DistValue(e); }
  static constexpr unsigned LinkWidth(Entry e) { return DistCodeLen(e); }
  static constexpr Entry kNextRoot = Entry{kLitlenRootBits} << 8;
  static constexpr Entry Invalid(unsigned max_len) {
    return kDistExceptional | (Entry{max_len} << 16) | kNextRoot | max_len;
  }
  static constexpr Entry Link(unsigned start, unsigned width, unsigned root_bits) {
    return kDistExceptional | kDistSubtable | (Entry{start} << 32) | (Entry{width} << 16) | kNextRoot |
           root_bits;
  }
};

// A symbol's entry for a code of `len` bits (counted within its subtable for long codes).
template <typename Entry>
constexpr Entry MakeEntry(Entry tmpl, unsigned len) {
  return (tmpl & ~Entry{0xFF}) | (Entry{len} << 16) | (len + (tmpl & 0xFF));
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
template <typename Format>
constexpr bool BuildTable(typename Format::Entry* table, size_t capacity, const uint8_t* lens,
                          unsigned num_syms, unsigned root_bits, const typename Format::Entry* tmpl,
                          bool allow_empty) {
  using Entry = typename Format::Entry;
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
  const Entry invalid = Format::Invalid(max_len);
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
        table[prefix] = Format::Link(start, width, root_bits);
        used += size_t{1} << width;
      }
      unsigned sub = len - root_bits;
      Entry e = MakeEntry(tmpl[sorted[i]], sub);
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
  std::array<uint64_t, kDistTableSize> dist{};
};

constexpr FixedTables MakeFixedTables(bool deflate64) {
  FixedTables t;
  uint8_t lens[kNumLitlenSyms] = {};
  for (unsigned s = 0; s < kNumLitlenSyms; ++s) lens[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  const Templates& tmpl = TemplatesOf(deflate64);
  BuildTable<LitlenFormat>(t.litlen.data(), t.litlen.size(), lens, kNumLitlenSyms, kLitlenRootBits,
                           tmpl.litlen.data(), false);
  uint8_t dist_lens[kNumDistSyms] = {};
  for (auto& l : dist_lens) l = 5;
  BuildTable<DistFormat>(t.dist.data(), t.dist.size(), dist_lens, kNumDistSyms, kDistRootBits,
                         tmpl.dist.data(), false);
  return t;
}

inline constexpr FixedTables kFixedDeflate = MakeFixedTables(false);
inline constexpr FixedTables kFixedDeflate64 = MakeFixedTables(true);

}  // namespace orvix::codecs::inflate_tables
