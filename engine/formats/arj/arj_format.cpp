#include "engine/formats/arj/arj_format.h"

#include "engine/core/crc.h"
#include "engine/core/random_access.h"

namespace orvix::arj {
namespace {

constexpr std::size_t kMaxBasicHeader = 2600;

bool IsHeaderId(ProbeBytes b, std::size_t pos) {
  return pos + 2 <= b.size() && b[pos] == 0x60 && b[pos + 1] == 0xEA;
}

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (IsHeaderId(b, 0)) return {in_executable ? atArjExe : atArj};
  return {};
}

// ARJ stubs leave two bytes between the end of the DOS image and the first header.
int64_t ImageEndSkip(ProbeBytes at_end) {
  return at_end.size() >= 4 && IsHeaderId(at_end, 2) ? 2 : 0;
}

// The two header bytes turn up every few kilobytes in compressed or random data; an ARJ header
// also has a plausible size and the CRC-32 of its basic header right behind it.
bool BasicHeaderCrcMatches(const TDetectContext& ctx, int64_t pos) {
  std::vector<uint8_t> h = ctx.Probe(pos, 4);
  if (h.size() < 4) return false;
  std::size_t size = Le16(&h[2]);
  if (size < 30 || size > kMaxBasicHeader) return false;
  std::vector<uint8_t> basic = ctx.Probe(pos + 4, size + 4);
  if (basic.size() != size + 4) return false;
  return Crc32(basic.data(), size) == Le32(&basic[size]);
}

bool ScanHeader(const TScanView& v, TScanHit& hit) {
  const ProbeBytes b = v.block;
  const std::size_t i = v.index;
  if (i + 4 > b.size() || b[i + 1] != 0xEA || !BasicHeaderCrcMatches(v.ctx, v.position)) return false;
  // A second header where the first one ends, when that lies in this block.
  std::size_t next = i + 10 + Le16(&b[i + 2]);
  if (next + 2 <= b.size() && !IsHeaderId(b, next)) return false;
  hit = {TScanView::ByOffset(v.position, atArj, atArjExe), v.position};
  return true;
}

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  static constexpr NamedMethod kNames[] = {
      {0, "Stored"}, {1, "Most"}, {2, "2nd Most"}, {3, "2nd Fast"}, {4, "Fastest"}};
  return NameFromList(kNames, method, facts.file_type == 3);
}

// Last row of the signature table: two bytes are a weak signature.
constexpr TSignatureRow kSignatures[] = {{.rank = 160, .match = Signature}};
constexpr TScanMatcher kScan[] = {{0x60, ScanHeader}};
// Volumes are numbered from 1: "archive.arj", "archive.a01", ...
constexpr TVolumeNaming kVolumes{.letter = 'a', .default_extension = "Arj", .first_number = 1};

constexpr TArcTypeRow kTypes[] = {
    {.type = atArj, .uses = kUseExtract | kUseTest | kUseSfx, .extractor = "dorUnArj", .volumes = kVolumes},
    {.type = atArjExe, .uses = kUseExtract | kUseTest, .extractor = "dorUnArj", .volumes = kVolumes},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .scan = kScan, .image_end_skip = ImageEndSkip};

}  // namespace

constinit const TFormatRow kArjFormat{
    .family = "arj",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
    .volumes = true,
    .encryption = true,
};

}  // namespace orvix::arj
