#include "engine/formats/mscompress/mscompress_format.h"

#include "engine/core/random_access.h"
#include "engine/formats/mscompress/mscompress_extractor.h"
#include "engine/formats/mscompress/mscompress_file.h"
#include "engine/formats/mscompress/mscompress_listing.h"

namespace orvix::mscompress {
namespace {

// Eight signature bytes, then (SZDD) the method letter 'A' or (KWAJ) a known method and a data
// offset past the fixed header.
TSignature Signature(ProbeBytes b, bool in_executable) {
  if (in_executable || b.size() < 14) return {};
  if (BytesAt(b, 0, kSzddSignature) && b[8] == 'A') return {atSzdd};
  if (BytesAt(b, 0, kKwajSignature) && Le16(&b[8]) <= 4 && Le16(&b[10]) >= 14) return {atKwaj};
  return {};
}

TResolution ResolveAtStart(TDetectContext& ctx, const TSignature& sig) {
  if (ctx.first != 0) {
    ctx.location.type = atNA;
    return TResolution::kContinue;
  }
  ctx.Found(sig.type, 0);
  return TResolution::kDone;
}

std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  return MsCompressMethodName(method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 45, .match = Signature, .resolve_at_start = ResolveAtStart}};

constexpr TArcTypeRow kTypes[] = {
    {.type = atSzdd, .uses = kUseExtract | kUseTest, .extractor = "dorUnMsCompress", .external_decoder = true},
    {.type = atKwaj, .uses = kUseExtract | kUseTest, .extractor = "dorUnMsCompress", .external_decoder = true},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kMsCompressFormat{
    .family = "mscompress",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListMsCompress,
    .method_name = MethodName,
    .make_extractor = MakeMsCompressExtractor,
};

}  // namespace orvix::mscompress
