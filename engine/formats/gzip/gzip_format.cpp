#include "engine/formats/gzip/gzip_format.h"

#include "engine/formats/gzip/gzip_extractor.h"
#include "engine/formats/gzip/gzip_listing.h"
#include "engine/formats/gzip/gzip_method_names.h"
#include "engine/formats/gzip/gzip_writer.h"

namespace orvix::gzip {
namespace {

// The header fields after the magic, where the format has them: a GZIP header names the
// Deflate method and no reserved flag; a compress header gives a code width of 9 to 16 bits and
// no reserved bit. The two magic bytes alone turn up in any binary.
bool PlausibleHeader(ProbeBytes b) {
  if (b.size() < 10) return false;
  switch (b[1]) {
    case 0x8B:
    case 0x9E:
      return b[2] == 8 && (b[3] & 0xC0) == 0;
    case 0x9D:
      return (b[2] & 0x1F) >= 9 && (b[2] & 0x1F) <= 16 && (b[2] & 0x60) == 0;
    default:
      return true;
  }
}

// GZIP and the older single-stream compressors that share its first byte: pack (1F 1E),
// compress (1F 9D), SCO compress -H (1F A0) and the rest. "%!" is left out on purpose: it
// starts every PostScript file.
TSignature Signature(ProbeBytes b, bool in_executable) {
  if (b[0] == 0x1F && (b[1] == 0x1E || b[1] == 0x8B || b[1] == 0x9D || b[1] == 0x9E || b[1] == 0xA0) &&
      PlausibleHeader(b))
    return {in_executable ? atUnsupported : atGZip};
  return {};
}

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  return MethodText(method, facts.magic[0], facts.magic[1]);
}

constexpr TSignatureRow kSignatures[] = {{.rank = 110, .match = Signature}};

constexpr TArcTypeRow kTypes[] = {
    // Written as new files, never updated in place: an open GZIP file is not added to.
    {.type = atGZip,
     .uses = kUseExtract | kUseTest | kUseWrite,
     .extractor = "dorUnGZIP",
     .ascii_translation = true,
     .entry_checksums = true,
     .new_names = ".gz",
     .compression_levels = true,
     .single_file = true},
};

constexpr TDetectionProbes kDetection{.signatures = kSignatures};

}  // namespace

constinit const TFormatRow kGZipFormat{
    .family = "gzip",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListGZip,
    .method_name = MethodName,
    .make_extractor = MakeGZipExtractor,
    .make_writer = MakeGZipWriter,
};

}  // namespace orvix::gzip
