#include "engine/zip/zip_detection.h"

#include <algorithm>
#include <cctype>

#include "engine/zip/zip_facts.h"

namespace orvix::zip {
namespace {

// Which of the signature rows matched.
enum SignatureVariant : uint8_t { kLocalOrEnd, kSpannedCentral, kSpannedDescriptor };

bool KnownRecordType(uint8_t a, uint8_t b) {
  return (a == 3 && b == 4) || (a == 1 && b == 2) || (a == 5 && b == 6) || (a == 7 && b == 8) ||
         (a == '0' && b == '0');
}

// "PK" (or "PL", scrambled) alone starts too many text files; it counts only before a known
// record type.
bool IsRecordSignature(ProbeBytes b) {
  return b.size() >= 4 && b[0] == 'P' && (b[1] == 'K' || b[1] == 'L') && KnownRecordType(b[2], b[3]);
}

TSignature PkgSignature(ProbeBytes b, bool) {
  if (BytesAt(b, 0, "PKG5")) return {atUnknown};
  return {};
}

// Records that start a volume of a split or spanned set, and a plain local header: found at
// the end of an executable's image they are left to the end-record search.
TSignature VolumeOrLocalSignature(ProbeBytes b, bool in_executable) {
  if (!IsRecordSignature(b)) return {};
  if (b[2] == 1 && b[3] == 2) return {atZipMV, -1, kSpannedCentral};
  if (b[2] == 7 && b[3] == 8) return {atZipMV, -1, kSpannedDescriptor};
  if (b[2] == 3 && b[3] == 4) return {in_executable ? atZipExe : atZip, -1, kLocalOrEnd};
  return {};
}

TSignature OtherRecordSignature(ProbeBytes b, bool in_executable) {
  if (!IsRecordSignature(b)) return {};
  if ((b[2] == 5 && b[3] == 6) || (b[2] == '0' && b[3] == '0'))
    return {in_executable ? atZipExe : atZip, -1, kLocalOrEnd};
  return {};
}

// A record at the start of a plain file: the archive starts there, whatever the end record says
// about where its walk starts.
TResolution ResolveAtStart(TDetectContext& ctx, const TSignature& sig) {
  ArchiveLocation& loc = ctx.location;
  loc.archive_start = ctx.first;
  if (sig.variant == kLocalOrEnd) {
    ZipLocation z = FindEndOfCentral(ctx.source);
    KeepZipLocation(loc, z);
    loc.offset_start = z.result;
    if (!z.state.Contains(htLocal) && !z.state.Contains(htCentral) && z.result <= 0) {
      loc.offset_start = ctx.first;
      loc.header_state.Add(htLocal);
    }
    // The last volume of a split set starts like any ZIP; its end record names its disk.
    if (z.end_record && z.end_record->this_disk != 0) loc.type = SpannedDiskType(ctx.path, ctx.services);
    return TResolution::kContinue;
  }
  loc.type = SpannedDiskType(ctx.path, ctx.services);
  if (!InvalidArcTypes.Contains(loc.type)) {
    ZipLocation z = FindEndOfCentral(ctx.source);
    KeepZipLocation(loc, z);
    loc.offset_start = z.result;
    if (z.state.Empty()) loc.header_state = THeaderTypeState(htLocal);
  }
  return TResolution::kDone;
}

// A ZIP behind a stub whose resources name its offset: the archive starts there, and the end
// record says where the directory is, when one is found.
void ResolveInExecutable(TDetectContext& ctx, const TSignature& sig) {
  if (sig.type != atZipExe) return;
  ctx.location.archive_start = ctx.location.offset_start;
  ZipLocation z = FindEndOfCentral(ctx.source);
  KeepZipLocation(ctx.location, z);
  if (!z.state.Empty()) ctx.location.offset_start = z.result;
}

// Known self-extractor stubs with a local header right behind them.
bool StubProbe(TDetectContext& ctx) {
  for (int64_t at : {int64_t{7612}, int64_t{25661}}) {
    if (ctx.Size() > at + 4 && BytesAt(ctx.Probe(at, 4), 0, "PK\x03\x04")) {
      ctx.Found(atZipExe, at);
      return true;
    }
  }
  return false;
}

// An end record at the end of a file whose start says nothing: a ZIP appended to other data,
// or the last volume of a split set.
bool EndRecordProbe(TDetectContext& ctx, bool in_executable) {
  ZipLocation z = FindEndOfCentral(ctx.source);
  if (!in_executable && z.end_record && z.end_record->this_disk != 0) {
    KeepZipLocation(ctx.location, z);
    ctx.Found(SpannedDiskType(ctx.path, ctx.services), z.result, z.archive_start);
    return true;
  }
  if (z.result <= 0) return false;
  KeepZipLocation(ctx.location, z);
  ctx.Found(in_executable ? atZipExe : atZip, z.result, z.archive_start);
  return true;
}

bool ScanLocalHeader(const TScanView& v, TScanHit& hit) {
  if (!BytesAt(v.block, v.index, "PK\x03\x04") || BytesAt(v.block, v.index + 4, "\x74\x0B\x3D\x00")) return false;
  ZipLocation z = FindEndOfCentral(v.ctx.source);
  KeepZipLocation(v.ctx.location, z);
  hit = {v.scan_start == 0 ? atZip : atZipExe, z.result > 0 ? z.result : v.position,
         z.result > 0 ? z.archive_start : v.position};
  return true;
}

TArcType JarByName(TArcType type, const std::string& path) {
  if (type != atZip || path.size() < 4) return type;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".jar" ? atJar : type;
}

// Ranks: "PKG5" comes early in the signature table (before the cabinet and ARC rows), the
// record signatures after the single-file compressors; the stub probe after the ARC and LHA
// stubs; the end record after every content test of the plain formats (ACE, UUE, TAR), since
// it reads the end of the file.
constexpr TSignatureRow kSignatures[] = {
    {.rank = 30, .match = PkgSignature},
    {.rank = 130,
     .match = VolumeOrLocalSignature,
     .at_image_end = false,
     .resolve_at_start = ResolveAtStart,
     .resolve_in_executable = ResolveInExecutable},
    {.rank = 131,
     .match = OtherRecordSignature,
     .resolve_at_start = ResolveAtStart,
     .resolve_in_executable = ResolveInExecutable},
};
constexpr TStubProbe kStubs[] = {{.rank = 30, .probe = StubProbe}};
constexpr TContentProbe kContent[] = {
    {.rank = 40, .in_plain_file = true, .in_executable = true, .probe = EndRecordProbe}};
constexpr TScanMatcher kScan[] = {{'P', ScanLocalHeader}};

}  // namespace

constinit const TDetectionProbes kZipDetection{
    .signatures = kSignatures, .stubs = kStubs, .content = kContent, .scan = kScan, .finish = JarByName};

TArcType SpannedDiskType(const std::string& path, const DetectorServices& services) {
  if (!services.query_drive) return atZipMV;
  std::optional<DriveFacts> drive = services.query_drive(path);
  if (!drive) return atNA;
  if (!drive->removable) return atZipMV;
  std::string label = drive->label.substr(0, drive->label.find(' '));
  std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
  return label == "PKBACK#" ? atZipDS : atZipMV;
}

}  // namespace orvix::zip
