#include "engine/formats/gzip/gzip_format.h"

namespace orvix::gzip {
namespace {

// GZIP and the older single-stream compressors that share its first byte: pack (1F 1E),
// compress (1F 9D), SCO compress -H (1F A0) and the rest. "%!" is left out on purpose: it
// starts every PostScript file.
TSignature Signature(ProbeBytes b, bool in_executable) {
  if (b[0] == 0x1F && (b[1] == 0x1E || b[1] == 0x8B || b[1] == 0x9D || b[1] == 0x9E || b[1] == 0xA0))
    return {in_executable ? atUnsupported : atGZip};
  return {};
}

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  static constexpr NamedMethod kNames[] = {{0, "Stored"}, {8, "Deflate"}, {144, "LzwMAGIC"}};
  if (FindMethodName(kNames, method).empty()) {
    if (facts.magic[0] == 0x1F && facts.magic[1] == 0x1E) return "PackMAGIC";
    if (facts.magic[0] == 0x1F && facts.magic[1] == 0xA0) return "LzhMAGIC";
  }
  return NameFromList(kNames, method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 110, .match = Signature}};

constexpr TArcTypeRow kTypes[] = {
    // Written as new files, never updated in place: there is no writer for an open GZIP file.
    {.type = atGZip, .uses = kUseExtract | kUseTest | kUseWrite, .extractor = "dorUnGZIP"},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kGZipFormat{
    .family = "gzip",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
};

}  // namespace orvix::gzip
