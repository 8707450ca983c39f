// CRC-32 by carry-less-multiply folding on x86-64: one function per vector width, each compiled
// for its own instruction set so the rest of the build needs no -march. Internal to crc.cpp,
// which checks the processor before calling any of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvix::crc_detail {

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVIX_CRC_HAVE_X86_FOLDING 1
// PCLMULQDQ on 128-bit lanes (SSE4.2-era processors).
uint32_t Crc32FoldClmul(uint32_t crc, const void* data, std::size_t size);
// VPCLMULQDQ on 256-bit vectors (AVX2).
uint32_t Crc32FoldVpclmul256(uint32_t crc, const void* data, std::size_t size);
// VPCLMULQDQ on 512-bit vectors (AVX-512F).
uint32_t Crc32FoldVpclmul512(uint32_t crc, const void* data, std::size_t size);
#endif

}  // namespace orvix::crc_detail
