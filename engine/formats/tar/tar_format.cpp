#include "engine/formats/tar/tar_format.h"

#include "engine/formats/tar/tar_extractor.h"
#include "engine/formats/tar/tar_header.h"
#include "engine/formats/tar/tar_listing.h"
#include "engine/formats/tar/tar_writer.h"

namespace orvix::tar {
namespace {

constexpr std::size_t kBlock = kTarBlock;

// TAR has no signature: its first header's checksum tells it, after a volume header ("V")
// when there is one.
bool HeaderProbe(TDetectContext& ctx, bool) {
  const int64_t size = ctx.Size();
  if (size <= static_cast<int64_t>(kBlock)) return false;
  std::vector<uint8_t> h = ctx.Probe(0, kBlock);
  if (h.size() != kBlock) return false;
  int64_t offset = -1;
  if (h[156] == 'V') {
    offset = kBlock;
    if (size >= static_cast<int64_t>(2 * kBlock)) h = ctx.Probe(kBlock, kBlock);
  }
  if (h.size() != kBlock || !ChecksumMatches(h, false)) return false;
  ctx.Found(atTar, offset);
  return true;
}

std::string MethodName(TArcType, int method, const MethodNameFacts& facts) {
  static constexpr NamedMethod kNames[] = {{0, "Tarred"}};
  return NameFromList(kNames, method, !facts.name_has_file_part);
}

// After the ACE marker and the UUE text test, which look at bytes already read; before the ZIP
// end record, which reads the file's end.
constexpr TContentProbe kContent[] = {{.rank = 30, .in_plain_file = true, .probe = HeaderProbe}};

constexpr TArcTypeRow kTypes[] = {
    {.type = atTar,
     .uses = kUseExtract | kUseTest | kUseWrite | kUseAddDelete,
     .extractor = "dorUnTar",
     .writer = "dorTar",
     .new_names = ".tar",
     .gzipped_names = ".tgz .tar.gz"},
    // A TAR inside GZIP is listed as the GZIP file's member: detection never gives this type.
    {.type = atTarGZip},
};

constexpr TDetectionProbes kDetection{.content = kContent};

}  // namespace

constinit const TFormatRow kTarFormat{
    .family = "tar",
    .types = kTypes,
    .detection = &kDetection,
    .list = ListTar,
    .method_name = MethodName,
    .make_extractor = MakeTarExtractor,
    .make_writer = MakeTarWriter,
};

}  // namespace orvix::tar
