#include "engine/formats/msgz/msgz_format.h"

namespace orvix::msgz {
namespace {

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (BytesAt(b, 0, "\x13\x5D\x65\x8C")) return {in_executable ? atUnsupported : atMsGZ};
  return {};
}

constexpr TSignatureRow kSignatures[] = {{.rank = 60, .match = Signature}};
constexpr TArcTypeRow kTypes[] = {{.type = atMsGZ}};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kMsGZFormat{
    .family = "msgz",
    .types = kTypes,
    .detection = &kDetection,
};

}  // namespace orvix::msgz
