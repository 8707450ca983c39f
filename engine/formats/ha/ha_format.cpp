#include "engine/formats/ha/ha_format.h"

namespace orvix::ha {
namespace {

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (b[0] == 'H' && b[1] == 'A') return {in_executable ? atUnsupported : atHA};
  return {};
}

std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  static constexpr NamedMethod kNames[] = {{0, "Cpy"}, {1, "Asc"}, {2, "HSC"}, {14, "<Dir>"}, {15, "Special"}};
  return NameFromList(kNames, method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 120, .match = Signature}};
constexpr TArcTypeRow kTypes[] = {{.type = atHA}};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kHaFormat{
    .family = "ha",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
};

}  // namespace orvix::ha
