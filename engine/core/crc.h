// CRC-32 as ZIP, GZIP and most archive formats use it (reflected polynomial 0xEDB88320, see
// PKWARE's application note section 4.4.7) and CRC-16/ARC (reflected polynomial 0xA001).
// Accumulators are plain values owned by whoever runs: a run's checks read its own accumulator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvix {

inline constexpr uint32_t kCrc32Init = 0xFFFFFFFFu;
inline constexpr uint16_t kCrc16Init = 0;

// Advances a raw CRC-32 register (no inversion on entry or exit) over size bytes. Uses the
// widest carry-less-multiply folding the CPU has, the slice-by-16 tables where it has none.
uint32_t Crc32Update(uint32_t crc, const void* data, std::size_t size);

// The standard CRC-32 of a buffer: started at 0xFFFFFFFF and inverted at the end.
inline uint32_t Crc32(const void* data, std::size_t size) {
  return Crc32Update(kCrc32Init, data, size) ^ 0xFFFFFFFFu;
}

// Advances a CRC-16/ARC register (started at 0, never inverted).
uint16_t Crc16Update(uint16_t crc, const void* data, std::size_t size);

// The CRC-32 paths, exposed so tests and the benchmark can run each one on the same data.
namespace crc_detail {
// Slowest first. Crc32Update runs the last one the processor supports, chosen at first use.
enum class TCrc32Path : uint8_t {
  Portable,    // slice-by-16 tables
  Clmul,       // PCLMULQDQ folding of 128-bit lanes
  Vpclmul256,  // VPCLMULQDQ folding of 256-bit vectors (AVX2)
  Vpclmul512,  // VPCLMULQDQ folding of 512-bit vectors (AVX-512)
};
inline constexpr TCrc32Path kCrc32Paths[] = {TCrc32Path::Portable, TCrc32Path::Clmul, TCrc32Path::Vpclmul256,
                                             TCrc32Path::Vpclmul512};

const char* Crc32PathName(TCrc32Path path);
bool Crc32PathSupported(TCrc32Path path);
TCrc32Path Crc32ChosenPath();
// Runs one path; only call it with a path the processor supports.
uint32_t Crc32UpdateOn(TCrc32Path path, uint32_t crc, const void* data, std::size_t size);
uint32_t Crc32UpdatePortable(uint32_t crc, const void* data, std::size_t size);
}  // namespace crc_detail

enum class TCrcKind : uint8_t { Crc16 = 16, Crc32 = 32 };

// One running checksum of either kind, as the stream adapters and the runs keep it.
class TCrcAccumulator {
 public:
  explicit TCrcAccumulator(TCrcKind kind = TCrcKind::Crc32) : kind_(kind) { Reset(); }

  TCrcKind Kind() const { return kind_; }
  // Starts afresh: CRC-32 at 0xFFFFFFFF, CRC-16 at 0.
  void Reset() { value_ = kind_ == TCrcKind::Crc32 ? kCrc32Init : kCrc16Init; }
  void Update(const void* data, std::size_t size) {
    value_ = kind_ == TCrcKind::Crc32 ? Crc32Update(value_, data, size)
                                      : Crc16Update(static_cast<uint16_t>(value_), data, size);
  }
  // The running register, not inverted.
  uint32_t Value() const { return value_; }
  // The value a format stores: CRC-32 inverted, CRC-16 as it is.
  uint32_t Final() const { return kind_ == TCrcKind::Crc32 ? value_ ^ 0xFFFFFFFFu : value_; }
  // Formats differ in whether they store the plain or the inverted CRC-32 register, so a
  // CRC-32 check passes for either. CRC-16 is never inverted and compares only plainly.
  bool Matches(uint32_t stored) const {
    if (kind_ == TCrcKind::Crc16) return stored == value_;
    return stored == value_ || stored == (value_ ^ 0xFFFFFFFFu);
  }

 private:
  TCrcKind kind_;
  uint32_t value_ = 0;
};

}  // namespace orvix
