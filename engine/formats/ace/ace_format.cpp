#include "engine/formats/ace/ace_format.h"

#include "engine/core/random_access.h"
#include "engine/formats/ace/ace_extractor.h"
#include "engine/formats/ace/ace_listing.h"
#include "engine/formats/ace/ace_records.h"

namespace orvix::ace {
namespace {

// The main header a marker belongs to, read in full.
bool ValidAt(const TDetectContext& ctx, int64_t pos) {
  std::vector<uint8_t> b = ctx.Probe(pos, 4);
  if (b.size() < 4) return false;
  b = ctx.Probe(pos, 4u + Le16(&b[2]));
  bool beyond = false;
  return PlausibleMainHeader(b, beyond) && !beyond;
}

// "**ACE**" at byte 7 of the first header, and the header's CRC when the bytes given hold it
// (a self-extractor's resources name the offset and give only a few bytes).
bool HasMarker(ProbeBytes b) {
  bool beyond = false;
  return PlausibleMainHeader(b, beyond);
}

// A header whose first bytes look like another family's signature is still ACE when the
// marker is there; and an ACE archive is found by the marker alone after the signature table.
bool MarkerProbe(TDetectContext& ctx, bool) {
  if (!BytesAt(ctx.head, 7, "**ACE**") || !ValidAt(ctx, 0)) return false;
  ctx.Found(atAce, ctx.first);
  return true;
}

bool ScanMarker(const TScanView& v, TScanHit& hit) {
  if (!BytesAt(v.block, v.index, "**ACE**") || v.position + 5 >= v.ctx.Size() || v.position - 7 < 0 ||
      !ValidAt(v.ctx, v.position - 7))
    return false;
  hit = {TScanView::ByOffset(v.position - 7, atAce, atAceExe), v.position - 7};
  return true;
}

std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  static constexpr NamedMethod kNames[] = {{0, "Fastest"}, {1, "Fast"}, {2, "Normal"},
                                           {3, "Good"},    {4, "Best"}, {5, "Lzw"}};
  return NameFromList(kNames, method);
}

constexpr TMarkerProbe kMarker{.present = HasMarker, .plain = atAce, .in_executable = atAceExe};
// First of the content tests: the marker is cheap and specific.
constexpr TContentProbe kContent[] = {{.rank = 10, .in_plain_file = true, .probe = MarkerProbe}};
constexpr TScanMatcher kScan[] = {{'*', ScanMarker}};
constexpr TVolumeNaming kVolumes{.letter = 'C', .default_extension = "Ace"};

constexpr TArcTypeRow kTypes[] = {
    {.type = atAce,
     .uses = kUseExtract | kUseTest | kUseSfx,
     .extractor = "dorUnACE",
     .volumes = kVolumes,
     .external_decoder = true,
     .unix_mode_attributes = true,
     .entry_checksums = true},
    {.type = atAceExe,
     .uses = kUseExtract | kUseTest,
     .volumes = kVolumes,
     .external_decoder = true,
     .unix_mode_attributes = true,
     .entry_checksums = true},
};

constexpr TDetectionProbes kDetection{.content = kContent, .scan = kScan, .marker = &kMarker};

}  // namespace

constinit const TFormatRow kAceFormat{
    .family = "ace",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListAce,
    .method_name = MethodName,
    .volumes = true,
    .encryption = true,
    .make_extractor = MakeAceExtractor,
};

}  // namespace orvix::ace
