#include "engine/formats/msgz/msgz_format.h"

#include "engine/core/random_access.h"
#include "engine/formats/msgz/msgz_listing.h"

namespace orvix::msgz {
namespace {

TSignature Signature(ProbeBytes b, bool in_executable) {
  if (BytesAt(b, 0, "\x13\x5D\x65\x8C")) return {in_executable ? atUnsupported : atMsGZ};
  return {};
}

// The format has no header CRC: the header must place its table inside the file, and the first
// two records there (a directory record, or the first file record when there are no
// directories, and the record after it) must be plausible.
bool PlausibleAt(const TDetectContext& ctx, int64_t start) {
  const std::vector<uint8_t> b = ctx.Probe(start, 54);
  MsGZHeader h;
  if (b.size() < 54 || !ParseMsGZHeader(b.data(), ctx.Size() - start, h) || h.files == 0) return false;
  const int64_t table = start + h.table_offset;
  int64_t pos = table;
  for (int i = 0; i < 2 && i < h.directories; ++i) {
    const std::vector<uint8_t> d = ctx.Probe(pos, 6);
    if (d.size() < 6 || Le16(&d[2]) < 6 + Le16(&d[4]) || Le16(&d[2]) > h.table_size) return false;
    pos += Le16(&d[2]);
  }
  if (pos > table + h.table_size) return false;
  pos = table + h.table_size;
  for (int i = 0; i < 2 && i < h.files; ++i) {
    const std::vector<uint8_t> f = ctx.Probe(pos, 30);
    if (f.size() < 30 || Le16(&f[23]) < 30 + f[29] || (h.directories > 0 && Le16(&f[1]) >= h.directories))
      return false;
    pos += Le16(&f[23]);
  }
  return pos <= ctx.Size();
}

TResolution ResolveAtStart(TDetectContext& ctx, const TSignature& sig) {
  if (PlausibleAt(ctx, ctx.first)) {
    ctx.Found(sig.type, ctx.first);
    return TResolution::kDone;
  }
  ctx.location.type = atNA;
  return TResolution::kContinue;
}

constexpr TSignatureRow kSignatures[] = {{.rank = 60, .match = Signature, .resolve_at_start = ResolveAtStart}};
constexpr TArcTypeRow kTypes[] = {{.type = atMsGZ, .ascii_translation = true}};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kMsGZFormat{
    .family = "msgz",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListMsGZ,
};

}  // namespace orvix::msgz
