#include "engine/formats/blakhole/blakhole_format.h"

#include "engine/formats/blakhole/blakhole_extractor.h"
#include "engine/formats/blakhole/blakhole_headers.h"
#include "engine/formats/blakhole/blakhole_listing.h"
#include "engine/formats/blakhole/blakhole_writer.h"

namespace orvix::blakhole {
namespace {

constexpr std::string_view kSignature = "BH\x05\x07";

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (BytesAt(b, 0, kSignature)) return {in_executable ? atBhExe : atBh};
  return {};
}

// The signature followed by these four bytes is a constant of the BlakHole program itself, not
// an archive.
bool ScanHeader(const TScanView& v, TScanHit& hit) {
  if (!BytesAt(v.block, v.index, kSignature) || BytesAt(v.block, v.index + 4, "\x0F\x94\xC3\x84") ||
      !ValidHeaderAt(v.ctx.source, v.position)) {
    return false;
  }
  hit = {TScanView::ByOffset(v.position, atBh, atBhExe), v.position};
  return true;
}

TResolution ResolveAtStart(TDetectContext& ctx, const TSignature& sig) {
  if (ValidHeaderAt(ctx.source, ctx.first)) {
    ctx.Found(sig.type, ctx.first);
    return TResolution::kDone;
  }
  ctx.location.type = atNA;
  return TResolution::kContinue;
}

void ResolveInExecutable(TDetectContext& ctx, const TSignature&) {
  if (!ValidHeaderAt(ctx.source, ctx.location.offset_start)) ctx.location.type = atNA;
}

}  // namespace

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  static constexpr NamedMethod kNames[] = {{0, "Stored"}, {1, "Fused1"}, {2, "Deflate"}, {3, "Fused3"}};
  // 8 is ZIP's deflate, named by its effort the same way.
  if (method == 8) return std::string(DeflateEffortName(false, facts.flags));
  return NameFromList(kNames, method);
}

namespace {

// First row of the signature table: four specific bytes.
constexpr TSignatureRow kSignatures[] = {
    {.rank = 10, .match = Signature, .resolve_at_start = ResolveAtStart, .resolve_in_executable = ResolveInExecutable}};
constexpr TScanMatcher kScan[] = {{'B', ScanHeader}};

constexpr TArcTypeRow kTypes[] = {
    {.type = atBh,
     .uses = kUseExtract | kUseTest | kUseWrite | kUseAddDelete | kUseSfx | kUsePassword,
     .extractor = "dorUnBh",
     .writer = "dorBlakHole",
     .traditional_encryption = true,
     .entry_checksums = true,
     .new_names = ".bh"},
    {.type = atBhExe,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnBh",
     .traditional_encryption = true,
     .entry_checksums = true},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .scan = kScan};

}  // namespace

constinit const TFormatRow kBlakHoleFormat{
    .family = "blakhole",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListBlakHole,
    .method_name = MethodName,
    .encryption = true,
    .make_extractor = MakeBlakHoleExtractor,
    .make_writer = MakeBlakHoleWriter,
};

}  // namespace orvix::blakhole
