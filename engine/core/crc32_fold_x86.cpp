// CRC-32 by folding with carry-less multiplication, after Intel's "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ Instruction" (2009), widened to 256- and 512-bit vectors.
#include "engine/core/crc32_fold.h"

#ifdef ORVIX_CRC_HAVE_X86_FOLDING

#include <immintrin.h>

#include "engine/core/crc.h"

namespace orvix::crc_detail {
namespace {

// Folding keeps 128-bit lanes that are congruent, modulo the polynomial P, to all data seen
// so far. A lane A followed by D more bits equals A * x^D; splitting A into its two 64-bit
// halves, the low half is multiplied by x^(D+32) mod P and the high half by x^(D-32) mod P,
// both bit-reflected and shifted left once to suit the reflected carry-less product.
constexpr uint32_t XPowModP(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  return r;
}

constexpr uint64_t Reflected(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i)
    if ((v >> i) & 1) r |= 1u << (31 - i);
  return uint64_t{r} << 1;
}

struct FoldPair {
  uint64_t low, high;
};

// The constants that move a lane forward by `bits`.
constexpr FoldPair FoldBy(unsigned bits) {
  return {Reflected(XPowModP(bits + 32)), Reflected(XPowModP(bits - 32))};
}

// The paper's k1..k4, as a check of the derivation.
static_assert(FoldBy(512).low == 0x154442BD4u && FoldBy(512).high == 0x1C6E41596u);
static_assert(FoldBy(128).low == 0x1751997D0u && FoldBy(128).high == 0x0CCAA009Eu);

constexpr FoldPair kBy128 = FoldBy(128);
constexpr FoldPair kBy256 = FoldBy(256);
constexpr FoldPair kBy512 = FoldBy(512);
constexpr FoldPair kBy1024 = FoldBy(1024);
constexpr FoldPair kBy2048 = FoldBy(2048);

#define ORVIX_TARGET_CLMUL __attribute__((target("pclmul,sse4.1")))
#define ORVIX_TARGET_V256 __attribute__((target("avx2,vpclmulqdq,pclmul")))
#define ORVIX_TARGET_V512 __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul")))

ORVIX_TARGET_CLMUL inline __m128i Pair128(FoldPair k) {
  return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

ORVIX_TARGET_CLMUL inline __m128i Load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ORVIX_TARGET_CLMUL inline __m128i Fold128(__m128i lane, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Folds the remaining whole lanes of the message into `lane`, then hands the last lane and
// the tail to the tables. The lane is congruent to the whole message with the register
// folded in, so its CRC from a zero register is the running register; sixteen table steps
// replace the Barrett reduction and cost nothing next to the bulk.
ORVIX_TARGET_CLMUL uint32_t Finish128(__m128i lane, const unsigned char* p, std::size_t size) {
  const __m128i k = Pair128(kBy128);
  while (size >= 16) {
    lane = Fold128(lane, k, Load128(p));
    p += 16;
    size -= 16;
  }
  alignas(16) unsigned char bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), lane);
  uint32_t crc = Crc32UpdatePortable(0, bytes, sizeof bytes);
  return Crc32UpdatePortable(crc, p, size);
}

ORVIX_TARGET_V256 inline __m256i Pair256(FoldPair k) {
  const auto lo = static_cast<long long>(k.low), hi = static_cast<long long>(k.high);
  return _mm256_set_epi64x(hi, lo, hi, lo);
}

ORVIX_TARGET_V256 inline __m256i Load256(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ORVIX_TARGET_V256 inline __m256i Fold256(__m256i v, __m256i k, __m256i next) {
  __m256i lo = _mm256_clmulepi64_epi128(v, k, 0x00);
  __m256i hi = _mm256_clmulepi64_epi128(v, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(lo, hi), next);
}

ORVIX_TARGET_V512 inline __m512i Pair512(FoldPair k) {
  const auto lo = static_cast<long long>(k.low), hi = static_cast<long long>(k.high);
  return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

ORVIX_TARGET_V512 inline __m512i Load512(const unsigned char* p) {
  return _mm512_loadu_si512(p);
}

ORVIX_TARGET_V512 inline __m512i Fold512(__m512i v, __m512i k, __m512i next) {
  __m512i lo = _mm512_clmulepi64_epi128(v, k, 0x00);
  __m512i hi = _mm512_clmulepi64_epi128(v, k, 0x11);
  return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

}  // namespace

ORVIX_TARGET_CLMUL uint32_t Crc32FoldClmul(uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < 64) return Crc32UpdatePortable(crc, p, size);

  // The running register enters as if it had been XORed into the first four message bytes.
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(p + 16);
  __m128i x2 = Load128(p + 32);
  __m128i x3 = Load128(p + 48);
  p += 64;
  size -= 64;

  // Four independent lanes hide the multiplier's latency; each moves 512 bits at a time.
  const __m128i k512 = Pair128(kBy512);
  while (size >= 64) {
    x0 = Fold128(x0, k512, Load128(p));
    x1 = Fold128(x1, k512, Load128(p + 16));
    x2 = Fold128(x2, k512, Load128(p + 32));
    x3 = Fold128(x3, k512, Load128(p + 48));
    p += 64;
    size -= 64;
  }

  const __m128i k128 = Pair128(kBy128);
  x0 = Fold128(x0, k128, x1);
  x0 = Fold128(x0, k128, x2);
  x0 = Fold128(x0, k128, x3);
  return Finish128(x0, p, size);
}

ORVIX_TARGET_V256 uint32_t Crc32FoldVpclmul256(uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < 256) return Crc32FoldClmul(crc, p, size);

  __m256i x0 = _mm256_xor_si256(Load256(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m256i x1 = Load256(p + 32);
  __m256i x2 = Load256(p + 64);
  __m256i x3 = Load256(p + 96);
  p += 128;
  size -= 128;

  const __m256i k1024 = Pair256(kBy1024);
  while (size >= 128) {
    x0 = Fold256(x0, k1024, Load256(p));
    x1 = Fold256(x1, k1024, Load256(p + 32));
    x2 = Fold256(x2, k1024, Load256(p + 64));
    x3 = Fold256(x3, k1024, Load256(p + 96));
    p += 128;
    size -= 128;
  }

  const __m256i k256 = Pair256(kBy256);
  x0 = Fold256(x0, k256, x1);
  x0 = Fold256(x0, k256, x2);
  x0 = Fold256(x0, k256, x3);
  while (size >= 32) {
    x0 = Fold256(x0, k256, Load256(p));
    p += 32;
    size -= 32;
  }
  alignas(32) unsigned char lanes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), x0);
  return Finish128(Fold128(Load128(lanes), Pair128(kBy128), Load128(lanes + 16)), p, size);
}

ORVIX_TARGET_V512 uint32_t Crc32FoldVpclmul512(uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < 512) return Crc32FoldClmul(crc, p, size);

  __m512i x0 = _mm512_xor_si512(Load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i x1 = Load512(p + 64);
  __m512i x2 = Load512(p + 128);
  __m512i x3 = Load512(p + 192);
  p += 256;
  size -= 256;

  const __m512i k2048 = Pair512(kBy2048);
  while (size >= 256) {
    x0 = Fold512(x0, k2048, Load512(p));
    x1 = Fold512(x1, k2048, Load512(p + 64));
    x2 = Fold512(x2, k2048, Load512(p + 128));
    x3 = Fold512(x3, k2048, Load512(p + 192));
    p += 256;
    size -= 256;
  }

  const __m512i k512 = Pair512(kBy512);
  x0 = Fold512(x0, k512, x1);
  x0 = Fold512(x0, k512, x2);
  x0 = Fold512(x0, k512, x3);
  while (size >= 64) {
    x0 = Fold512(x0, k512, Load512(p));
    p += 64;
    size -= 64;
  }
  const __m128i k128 = Pair128(kBy128);
  alignas(64) unsigned char lanes[64];
  _mm512_store_si512(lanes, x0);
  __m128i lane = Fold128(Load128(lanes), k128, Load128(lanes + 16));
  lane = Fold128(lane, k128, Load128(lanes + 32));
  lane = Fold128(lane, k128, Load128(lanes + 48));
  return Finish128(lane, p, size);
}

}  // namespace orvix::crc_detail

#endif
