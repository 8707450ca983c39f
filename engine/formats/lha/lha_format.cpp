#include "engine/formats/lha/lha_format.h"

#include "engine/formats/lha/lha_detection.h"
#include "engine/formats/lha/lha_extractor.h"
#include "engine/formats/lha/lha_listing.h"
#include "engine/formats/lha/lha_writer.h"

namespace orvix::lha {
namespace {

// The method identifier "-lh5-" or "-lz5-": hyphen, l, h or z, a method character, hyphen.
bool IsMethodId(ProbeBytes b, std::size_t pos) {
  return pos + 5 <= b.size() && b[pos] == '-' && b[pos + 1] == 'l' && (b[pos + 2] == 'h' || b[pos + 2] == 'z') &&
         b[pos + 4] == '-';
}

// The identifier sits at byte 2 of a header, behind its size and checksum bytes.
TSignature Signature(ProbeBytes b, bool in_executable) {
  if (IsMethodId(b, 2)) return {in_executable ? atLhaExe : atLha};
  return {};
}

// The header at the start of a plain file counts once it checks out; otherwise detection goes on.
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

// Stubs that put the first header at 1945.
bool StubProbe(TDetectContext& ctx) {
  if (ctx.Size() <= 1949 || !IsMethodId(ctx.Probe(1947, 6), 0) || !ValidHeaderAt(ctx.source, 1945)) return false;
  ctx.Found(atLhaExe, 1945);
  return true;
}

// An archive behind a 128-byte header of zero bytes (as some transfer programs wrote them).
bool BehindZeroHeader(TDetectContext& ctx, std::size_t zeros) {
  if (ctx.Size() - static_cast<int64_t>(zeros) <= 132 || ctx.head.size() <= 131 || ctx.head[130] != '-' ||
      ctx.head[131] != 'l' || !ValidHeaderAt(ctx.source, 128)) {
    return false;
  }
  ctx.Found(atLha, 128);
  return true;
}

bool ScanMethodId(const TScanView& v, TScanHit& hit) {
  if (!IsMethodId(v.block, v.index) || v.position + 5 >= v.ctx.Size() || v.position - 2 < 0 ||
      !ValidHeaderAt(v.ctx.source, v.position - 2)) {
    return false;
  }
  hit = {TScanView::ByOffset(v.position - 2, atLha, atLhaExe), v.position - 2};
  return true;
}

}  // namespace

std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  static constexpr NamedMethod kNames[] = {{'0', "Stored"},   {'1', "Frozen-1"}, {'2', "Frozen-2"},
                                           {'3', "Frozen-3"}, {'4', "Frozen-4"}, {'5', "Frozen-5"},
                                           {'6', "Frozen-6"}, {'7', "Frozen-7"}, {'d', "<Dir>"}};
  return NameFromList(kNames, method);
}

namespace {

// Before the 0x1A rows of ARC: an LHA header's size byte may be 0x1A. The stub probe after
// ARC's (more offsets, all specific) and before ZIP's.
constexpr TSignatureRow kSignatures[] = {
    {.rank = 70, .match = Signature, .resolve_at_start = ResolveAtStart, .resolve_in_executable = ResolveInExecutable}};
constexpr TStubProbe kStubs[] = {{.rank = 20, .probe = StubProbe}};
constexpr TScanMatcher kScan[] = {{'-', ScanMethodId}};

constexpr TArcTypeRow kTypes[] = {
    {.type = atLha,
     .uses = kUseExtract | kUseTest | kUseWrite | kUseAddDelete | kUseSfx,
     .extractor = "dorUnLha",
     .writer = "dorLha",
     .entry_checksums = true,
     .new_names = ".lha"},
    {.type = atLhaExe,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnLha",
     .entry_checksums = true},
    {.type = atLzh,
     .uses = kUseExtract | kUseTest | kUseWrite | kUseAddDelete | kUseSfx,
     .extractor = "dorUnLha",
     .writer = "dorLha",
     .entry_checksums = true,
     .new_names = ".lzh"},
    {.type = atLzhExe,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnLha",
     .entry_checksums = true},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .stubs = kStubs, .scan = kScan, .leading_zero = BehindZeroHeader};

}  // namespace

constinit const TFormatRow kLhaFormat{
    .family = "lha",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListLha,
    .method_name = MethodName,
    .make_extractor = MakeLhaExtractor,
    .make_writer = MakeLhaWriter,
};

}  // namespace orvix::lha
