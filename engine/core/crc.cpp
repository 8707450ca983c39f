// CRC-32 in two paths: slice-by-16 tables everywhere, and on x86-64 CPUs with PCLMULQDQ the
// carry-less-multiply folding of Intel's "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ Instruction" (2009), chosen per call from the CPU's feature bits.
#include "engine/core/crc.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ORVIX_CRC_HAVE_X86_CLMUL 1
#endif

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

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<uint16_t>(c);
  }
  return t;
}

constexpr Crc32Tables kCrc32Tables = MakeCrc32Tables();
constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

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

#ifdef ORVIX_CRC_HAVE_X86_CLMUL

bool HaveClmul() {
  return __builtin_cpu_supports("pclmul");
}

namespace {

// Folding keeps 128-bit lanes that are congruent, modulo the polynomial, to all data seen so
// far. A lane A followed by n more bits equals A * x^n; splitting A into its two 64-bit halves,
// each half is multiplied by (x^(n+/-32) mod P), bit-reflected and shifted left once to suit
// the reflected carry-less product. The constants are those of the Intel paper:
//   k1, k2: fold across four lanes (512 bits)    k3, k4: fold across one lane (128 bits)
constexpr uint64_t kK1 = 0x154442BD4u, kK2 = 0x1C6E41596u;
constexpr uint64_t kK3 = 0x1751997D0u, kK4 = 0x0CCAA009Eu;

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

__attribute__((target("pclmul,sse2"))) uint32_t Crc32UpdateClmul(uint32_t crc, const void* data,
                                                                 std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < 64) return Crc32UpdatePortable(crc, p, size);

  // The running register enters as if it had been XORed into the first four message bytes.
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(p + 16);
  __m128i x2 = Load128(p + 32);
  __m128i x3 = Load128(p + 48);
  p += 64;
  size -= 64;

  const __m128i k12 = _mm_set_epi64x(static_cast<long long>(kK2), static_cast<long long>(kK1));
  while (size >= 64) {
    x0 = Fold(x0, k12, Load128(p));
    x1 = Fold(x1, k12, Load128(p + 16));
    x2 = Fold(x2, k12, Load128(p + 32));
    x3 = Fold(x3, k12, Load128(p + 48));
    p += 64;
    size -= 64;
  }

  const __m128i k34 = _mm_set_epi64x(static_cast<long long>(kK4), static_cast<long long>(kK3));
  x0 = Fold(x0, k34, x1);
  x0 = Fold(x0, k34, x2);
  x0 = Fold(x0, k34, x3);
  while (size >= 16) {
    x0 = Fold(x0, k34, Load128(p));
    p += 16;
    size -= 16;
  }

  // The last lane is congruent to the whole message with the register folded in, so its CRC
  // from a zero register is the running register; sixteen table steps replace the Barrett
  // reduction and cost nothing next to the bulk.
  alignas(16) unsigned char lane[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), x0);
  crc = Crc32UpdatePortable(0, lane, sizeof lane);
  return Crc32UpdatePortable(crc, p, size);
}

#else

bool HaveClmul() {
  return false;
}
uint32_t Crc32UpdateClmul(uint32_t crc, const void* data, std::size_t size) {
  return Crc32UpdatePortable(crc, data, size);
}

#endif

}  // namespace crc_detail

uint32_t Crc32Update(uint32_t crc, const void* data, std::size_t size) {
  if (size >= 64 && crc_detail::HaveClmul()) return crc_detail::Crc32UpdateClmul(crc, data, size);
  return crc_detail::Crc32UpdatePortable(crc, data, size);
}

uint16_t Crc16Update(uint16_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size--) crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ *p++) & 0xFF]);
  return crc;
}

}  // namespace orvix
