#include "engine/formats/rar/rar_format.h"

#include "engine/core/crc.h"
#include "engine/core/random_access.h"
#include "engine/formats/rar/rar_extractor.h"
#include "engine/formats/rar/rar_listing.h"
#include "engine/formats/rar/rar_records.h"

namespace orvix::rar {
namespace {

// Detection reads no first header longer than this; real ones are a few dozen bytes.
constexpr uint64_t kMaxDetectedHeader = 4096;

enum class HeaderCheck { kValid, kInvalid, kBeyond };

// The archive header behind the marker at the start of b, checked by its CRC. kBeyond: the
// header does not end inside b, so only its first fields could be checked.
HeaderCheck CheckArchiveHeader(ProbeBytes b) {
  switch (MarkerAt(b)) {
    case RarVersion::kRar4: {
      // The first block after the marker (the archive header; in some archives a file header,
      // or the marker repeated as a block of its own).
      const std::size_t at = kMarker4.size();
      if (b.size() < at + 7) return HeaderCheck::kBeyond;
      const uint16_t size = Le16(&b[at + 5]);
      if (b[at + 2] < 0x72 || b[at + 2] > 0x7B || size < 7) return HeaderCheck::kInvalid;
      if (b[at + 2] == 0x73 && size < 13) return HeaderCheck::kInvalid;
      if (b[at + 2] == 0x72) return MarkerAt(b.subspan(at)) == RarVersion::kRar4 ? HeaderCheck::kValid : HeaderCheck::kInvalid;
      if (b.size() < at + size) return HeaderCheck::kBeyond;
      return Rar4HeaderCrcMatches(b.subspan(at, size)) ? HeaderCheck::kValid : HeaderCheck::kInvalid;
    }
    case RarVersion::kRar5: {
      std::size_t at = kMarker5.size() + 4;
      uint64_t size = 0, type = 0;
      if (!ReadVint(b, at, size)) return b.size() < kMarker5.size() + 14 ? HeaderCheck::kBeyond : HeaderCheck::kInvalid;
      if (size > kMaxDetectedHeader) return HeaderCheck::kInvalid;
      const std::size_t fields = at;
      // A header too short to hold its type is damaged, yet its CRC still says it is RAR's.
      if (size > 0) {
        if (!ReadVint(b, at, type)) return HeaderCheck::kBeyond;
        if (type < 1 || type > 5) return HeaderCheck::kInvalid;  // main, file, service, encryption, end
      }
      if (b.size() < fields + size) return HeaderCheck::kBeyond;
      const std::size_t crc_from = kMarker5.size() + 4;
      const uint32_t crc = Crc32(b.data() + crc_from, fields + size - crc_from);
      return crc == Le32(&b[kMarker5.size()]) ? HeaderCheck::kValid : HeaderCheck::kInvalid;
    }
    case RarVersion::kNone:
      break;
  }
  return HeaderCheck::kInvalid;
}

// The marker and a valid archive header at pos; the version is kept with the archive.
bool ValidAt(const TDetectContext& ctx, int64_t pos) {
  const std::vector<uint8_t> b = ctx.Probe(pos, kMarker5.size() + 14 + kMaxDetectedHeader);
  if (CheckArchiveHeader(b) != HeaderCheck::kValid) return false;
  ctx.location.facts = std::make_shared<RarFacts>(MarkerAt(b));
  return true;
}

// "Rar!" alone turns up in programs and libraries that read RAR; the archive header behind the
// marker must check out as far as the bytes given reach (the rest is checked where the file
// can be read further).
TSignature Signature(ProbeBytes b, bool in_executable) {
  if (CheckArchiveHeader(b) == HeaderCheck::kInvalid) return {};
  return {in_executable ? atRarExe : atRar};
}

TResolution ResolveAtStart(TDetectContext& ctx, const TSignature& sig) {
  if (ValidAt(ctx, ctx.first)) {
    ctx.Found(sig.type, ctx.first);
    return TResolution::kDone;
  }
  ctx.location.type = atNA;
  return TResolution::kContinue;
}

bool ScanMarker(const TScanView& v, TScanHit& hit) {
  if (!BytesAt(v.block, v.index, "Rar!\x1A\x07") || !ValidAt(v.ctx, v.position)) return false;
  hit = {TScanView::ByOffset(v.position, atRar, atRarExe), v.position};
  return true;
}

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  // A directory header (flag 0x10) is named as one whatever its method byte says.
  return MethodText(method, facts.flags & 0x10);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 20, .match = Signature, .resolve_at_start = ResolveAtStart}};
constexpr TScanMatcher kScan[] = {{'R', ScanMarker}};
// "archive.rar", "archive.r00" .. "archive.r99", "archive.s00"; or "set.part01.rar" onwards.
constexpr TVolumeNaming kVolumes{.letter = 'q', .default_extension = "Rar", .part_names = true};

constexpr TArcTypeRow kTypes[] = {
    {.type = atRar,
     .uses = kUseExtract | kUseTest | kUseSfx,
     .extractor = "dorUnRar",
     .volumes = kVolumes,
     .external_decoder = true,
     .unix_mode_attributes = true,
     .entry_checksums = true},
    {.type = atRarExe,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnRar",
     .volumes = kVolumes,
     .external_decoder = true,
     .unix_mode_attributes = true,
     .entry_checksums = true},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures, .scan = kScan};

}  // namespace

constinit const TFormatRow kRarFormat{
    .family = "rar",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListRar,
    .method_name = MethodName,
    .volumes = true,
    .encryption = true,
    .make_extractor = MakeRarExtractor,
};

}  // namespace orvix::rar
