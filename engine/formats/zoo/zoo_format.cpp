#include "engine/formats/zoo/zoo_format.h"

#include "engine/core/random_access.h"

namespace orvix::zoo {
namespace {

constexpr uint32_t kHeaderTag = 0xFDC4A7DC;

// "ZOO" text, and the header's tag at byte 20.
TSignature Signature(ProbeBytes b, bool in_executable) {
  if (BytesAt(b, 0, "ZOO") && b.size() >= 24 && Le32(b.data() + 20) == kHeaderTag)
    return {in_executable ? atUnsupported : atZoo};
  return {};
}

std::string MethodName(TArcType, int method, const MethodNameFacts&) {
  static constexpr NamedMethod kNames[] = {{0, "Stored"}, {1, "Fastest"}, {2, "Greatest"}};
  return NameFromList(kNames, method);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 140, .match = Signature}};
constexpr TArcTypeRow kTypes[] = {{.type = atZoo, .uses = kUseExtract | kUseTest, .extractor = "dorUnZoo"}};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kZooFormat{
    .family = "zoo",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
};

}  // namespace orvix::zoo
