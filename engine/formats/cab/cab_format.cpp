#include "engine/formats/cab/cab_format.h"

namespace orvix::cab {
namespace {

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (BytesAt(b, 0, "MSCF")) return {in_executable ? atCabExe : atCab};
  return {};
}

// "MSCF" and four reserved zero bytes; only inside executables, where the scan does not start at
// the file's first byte.
bool ScanHeader(const TScanView& v, TScanHit& hit) {
  const ProbeBytes b = v.block;
  const std::size_t i = v.index;
  if (v.scan_start == 0 || v.position + 5 >= v.ctx.Size() || i + 8 > b.size() || !BytesAt(b, i, "MSCF") ||
      b[i + 4] != 0 || b[i + 5] != 0 || b[i + 6] != 0 || b[i + 7] != 0) {
    return false;
  }
  hit = {TScanView::ByOffset(v.position, atCab, atCabExe), v.position};
  return true;
}

// The low four bits are the compression type; LZX carries its window size in the next bits.
std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  static constexpr NamedMethod kNames[] = {{0, "Stored"}, {1, "MsZIP"}, {2, "Quantum"}, {3, "Lzx"}};
  method &= 0x0F;
  if (method >= 4) return "Lzx" + std::to_string(method);
  return NameFromList(kNames, method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 40, .match = Signature}};
constexpr TScanMatcher kScan[] = {{'M', ScanHeader}};

// Cabinets record no packed size per file: the view shows 0 and the archive's size as the total.
constexpr TArcTypeRow kTypes[] = {
    {.type = atCab,
     .uses = kUseExtract | kUseWrite,
     .extractor = "dorUnCab",
     .writer = "dorMakeCab",
     .external_decoder = true,
     .entry_packed_sizes = false},
    {.type = atCabExe, .uses = kUseExtract, .external_decoder = true, .entry_packed_sizes = false},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .scan = kScan};

}  // namespace

constinit const TFormatRow kCabFormat{
    .family = "cab",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
    .volumes = true,
};

}  // namespace orvix::cab
