// CRC-32: slice-by-16 tables everywhere, and on x86-64 the carry-less-multiply folding paths of
// crc32_fold_x86.cpp, the widest one the processor has chosen once at first use. CRC-16/ARC
// by its byte table.
#include "engine/core/crc.h"

#include <array>
#include <bit>
#include <cstring>

#include "engine/core/crc32_fold.h"

namespace orvix {
namespace {

using Crc32Tables = std::array<std::array<uint32_t, 256>, 16>;

// tables[0] is the classic byte table; tables[k][b] is the register after byte b was followed
// by k zero bytes, so sixteen input bytes resolve with sixteen independent lookups.
constexpr Crc32Tables MakeCrc32Tables() {
  Crc32Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < 16; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

using Crc16Tables = std::array<std::array<uint16_t, 256>, 8>;

// Slice-by-8 for CRC-16, built like the CRC-32 tables: the LZH formats check every byte they
// extract with it, so a byte at a time would cost a third of the decoder's time.
constexpr Crc16Tables MakeCrc16Tables() {
  Crc16Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[0][i] = static_cast<uint16_t>(c);
  }
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}

constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();
constexpr Crc16Tables kCrc16Tables = MakeCrc16Tables();

inline uint32_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline uint32_t ByteStep(uint32_t crc, unsigned char b) {
  return (crc >> 8) ^ kCrc32Tables[0][(crc ^ b) & 0xFF];
}

}  // namespace

namespace crc_detail {

uint32_t Crc32UpdatePortable(uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  const auto& t = kCrc32Tables;
  while (size >= 16) {
    uint32_t a = Load32(p) ^ crc;
    uint32_t b = Load32(p + 4);
    uint32_t c = Load32(p + 8);
    uint32_t d = Load32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^
          t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^
          t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    size -= 16;
  }
  while (size--) crc = ByteStep(crc, *p++);
  return crc;
}

const char* Crc32PathName(TCrc32Path path) {
  switch (path) {
    case TCrc32Path::Portable:
      return "slice-by-16";
    case TCrc32Path::Clmul:
      return "pclmulqdq-128";
    case TCrc32Path::Vpclmul256:
      return "vpclmulqdq-avx2-256";
    case TCrc32Path::Vpclmul512:
      return "vpclmulqdq-avx512-512";
  }
  return "?";
}

bool Crc32PathSupported(TCrc32Path path) {
#ifdef ORVIX_CRC_HAVE_X86_FOLDING
  // The compiler's feature bits include the operating system's consent to save the wide
  // registers, so a set bit means the instructions can run.
  switch (path) {
    case TCrc32Path::Portable:
      return true;
    case TCrc32Path::Clmul:
      return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    case TCrc32Path::Vpclmul256:
      return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
    case TCrc32Path::Vpclmul512:
      return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
#else
  return path == TCrc32Path::Portable;
#endif
}

uint32_t Crc32UpdateOn(TCrc32Path path, uint32_t crc, const void* data, std::size_t size) {
  switch (path) {
#ifdef ORVIX_CRC_HAVE_X86_FOLDING
    case TCrc32Path::Clmul:
      return Crc32FoldClmul(crc, data, size);
    case TCrc32Path::Vpclmul256:
      return Crc32FoldVpclmul256(crc, data, size);
    case TCrc32Path::Vpclmul512:
      return Crc32FoldVpclmul512(crc, data, size);
#endif
    default:
      return Crc32UpdatePortable(crc, data, size);
  }
}

TCrc32Path Crc32ChosenPath() {
  static const TCrc32Path chosen = [] {
    TCrc32Path best = TCrc32Path::Portable;
    for (TCrc32Path path : kCrc32Paths)
      if (Crc32PathSupported(path)) best = path;
    return best;
  }();
  return chosen;
}

}  // namespace crc_detail

namespace {

using Crc32Fn = uint32_t (*)(uint32_t, const void*, std::size_t);

Crc32Fn ChooseCrc32() {
  switch (crc_detail::Crc32ChosenPath()) {
#ifdef ORVIX_CRC_HAVE_X86_FOLDING
    case crc_detail::TCrc32Path::Clmul:
      return crc_detail::Crc32FoldClmul;
    case crc_detail::TCrc32Path::Vpclmul256:
      return crc_detail::Crc32FoldVpclmul256;
    case crc_detail::TCrc32Path::Vpclmul512:
      return crc_detail::Crc32FoldVpclmul512;
#endif
    default:
      return crc_detail::Crc32UpdatePortable;
  }
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, std::size_t size) {
  // Short updates (header fields, names) stay on the tables: the folding paths would only
  // hand them back after a call and a branch.
  if (size < 64) return crc_detail::Crc32UpdatePortable(crc, data, size);
  static const Crc32Fn chosen = ChooseCrc32();
  return chosen(crc, data, size);
}

uint16_t Crc16Update(uint16_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  const auto& t = kCrc16Tables;
  uint32_t c = crc;
  while (size >= 8) {
    uint32_t a = Load32(p) ^ c;
    uint32_t b = Load32(p + 4);
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
        t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
  return static_cast<uint16_t>(c);
}

}  // namespace orvix
