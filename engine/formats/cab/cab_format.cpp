#include "engine/formats/cab/cab_format.h"

#include "engine/formats/cab/cab_extractor.h"
#include "engine/formats/cab/cab_header.h"
#include "engine/formats/cab/cab_listing.h"
#include "engine/formats/cab/cab_writer.h"

namespace orvix::cab {
namespace {

// "MSCF" and a header whose fields make sense. At the start of a file the header's own place
// says much already, and damaged cabinets are still listed; inside an executable, where "MSCF"
// turns up in programs that read cabinets, every field must be right.
TSignature Signature(ProbeBytes b, bool in_executable) {
  CabHeader h;
  if (!ParseCabHeader(b, INT64_MAX, h, in_executable)) return {};
  return {in_executable ? atCabExe : atCab};
}

// With the file table inside the file.
TResolution ResolveAtStart(TDetectContext& ctx, const TSignature& sig) {
  CabHeader h;
  if (ParseCabHeader(ctx.Probe(ctx.first, kCabHeaderSize), ctx.Size() - ctx.first, h, false)) {
    ctx.Found(sig.type, ctx.first);
    return TResolution::kDone;
  }
  ctx.location.type = atNA;
  return TResolution::kContinue;
}

// "MSCF" and four reserved zero bytes; only inside executables, where the scan does not start at
// the file's first byte.
bool ScanHeader(const TScanView& v, TScanHit& hit) {
  const ProbeBytes b = v.block;
  const std::size_t i = v.index;
  CabHeader h;
  if (v.scan_start == 0 || v.position + 5 >= v.ctx.Size() || i + 8 > b.size() || !BytesAt(b, i, "MSCF") ||
      b[i + 4] != 0 || b[i + 5] != 0 || b[i + 6] != 0 || b[i + 7] != 0 ||
      !ParseCabHeader(v.ctx.Probe(v.position, kCabHeaderSize), v.ctx.Size() - v.position, h, true)) {
    return false;
  }
  hit = {TScanView::ByOffset(v.position, atCab, atCabExe), v.position};
  return true;
}

// The low four bits are the compression type; LZX carries its window size in the next bits.
std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  return MethodText(method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 40, .match = Signature, .resolve_at_start = ResolveAtStart}};
constexpr TScanMatcher kScan[] = {{'M', ScanHeader}};

// Cabinets record no packed size per file: the view shows 0 and the archive's size as the total.
constexpr TArcTypeRow kTypes[] = {
    {.type = atCab,
     .uses = kUseExtract | kUseTest | kUseWrite,
     .extractor = "dorUnCab",
     .writer = "dorMakeCab",
     .external_decoder = true,
     .entry_packed_sizes = false,
     .new_names = ".cab"},
    {.type = atCabExe,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnCab",
     .external_decoder = true,
     .entry_packed_sizes = false},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .scan = kScan};

}  // namespace

constinit const TFormatRow kCabFormat{
    .family = "cab",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListCab,
    .method_name = MethodName,
    .volumes = true,
    .make_extractor = MakeCabExtractor,
    .make_writer = MakeCabWriter,
};

}  // namespace orvix::cab
