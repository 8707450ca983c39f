#include "engine/formats/uue/uue_format.h"

#include <algorithm>

#include "engine/formats/uue/uue_detection.h"

namespace orvix::uue {
namespace {

constexpr std::size_t kWindow = 5000;

bool TextProbe(TDetectContext& ctx, bool) {
  if (!LooksLikeUuencoded(ctx.head.first(std::min(ctx.head.size(), kWindow)))) return false;
  ctx.Found(atUUE, ctx.first);
  return true;
}

// After the ACE marker, before the TAR checksum: both look at the first bytes only.
constexpr TContentProbe kContent[] = {{.rank = 20, .in_plain_file = true, .probe = TextProbe}};
constexpr TDetectionProbes kDetection{.content = kContent};
constexpr TArcTypeRow kTypes[] = {{.type = atUUE, .uses = kUseExtract | kUseTest, .extractor = "dorUUDecode"}};

}  // namespace

bool LooksLikeUuencoded(ProbeBytes b) {
  bool armed = false;
  for (std::size_t i = 0; i + 2 < b.size(); ++i) {
    if (i != 0 && b[i - 1] != '\n') continue;
    if (BytesAt(b, i, "begin 6") || BytesAt(b, i, "begin 7")) return true;
    if (BytesAt(b, i, "begin")) {
      armed = true;
    } else if (armed && b[i] == 'M') {
      return true;
    }
  }
  return false;
}

constinit const TFormatRow kUueFormat{
    .family = "uue",
    .types = kTypes,
    .detection = &kDetection,
    .volumes = true,
};

}  // namespace orvix::uue
