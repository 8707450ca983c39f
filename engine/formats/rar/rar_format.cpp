#include "engine/formats/rar/rar_format.h"

namespace orvix::rar {
namespace {

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (BytesAt(b, 0, "Rar!")) return {in_executable ? atRarExe : atRar};
  return {};
}

bool ScanMarker(const TScanView& v, TScanHit& hit) {
  if (!BytesAt(v.block, v.index, "Rar!")) return false;
  hit = {TScanView::ByOffset(v.position, atRar, atRarExe), v.position};
  return true;
}

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  static constexpr NamedMethod kNames[] = {{48, "Stored"}, {49, "Fastest"}, {50, "Fast"},
                                           {51, "Normal"}, {52, "Good"},    {53, "Best"}};
  // A directory header (flag 0x10) is named as one whatever its method byte says.
  if (facts.flags & 0x10) return std::string(kDirMethodName);
  return NameFromList(kNames, method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 20, .match = Signature}};
constexpr TScanMatcher kScan[] = {{'R', ScanMarker}};
// "archive.rar", "archive.r00" .. "archive.r99", "archive.s00"; or "set.part01.rar" onwards.
constexpr TVolumeNaming kVolumes{.letter = 'q', .default_extension = "Rar", .part_names = true};

constexpr TArcTypeRow kTypes[] = {
    {.type = atRar,
     .uses = kUseExtract | kUseTest | kUseSfx,
     .extractor = "dorUnRar",
     .volumes = kVolumes,
     .external_decoder = true,
     .unix_mode_attributes = true},
    {.type = atRarExe,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnRar",
     .volumes = kVolumes,
     .external_decoder = true,
     .unix_mode_attributes = true},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .scan = kScan};

}  // namespace

constinit const TFormatRow kRarFormat{
    .family = "rar",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
    .volumes = true,
    .encryption = true,
};

}  // namespace orvix::rar
