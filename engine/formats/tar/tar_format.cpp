#include "engine/formats/tar/tar_format.h"

namespace orvix::tar {
namespace {

constexpr std::size_t kBlock = 512;

// A header's stored checksum (octal text, anything else passed over) against the sum of its
// bytes with the checksum field counted as blanks.
bool ChecksumMatches(ProbeBytes h) {
  uint64_t stored = 0;
  for (std::size_t i = 148; i < 156; ++i)
    if (h[i] >= '0' && h[i] <= '7') stored = stored * 8 + (h[i] - '0');
  uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? 32 : h[i];
  return stored == sum;
}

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
  if (h.size() != kBlock || !ChecksumMatches(h)) return false;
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
     .writer = "dorTar"},
    // A TAR inside GZIP is listed as the GZIP file's member: detection never gives this type.
    {.type = atTarGZip},
};

constexpr TDetectionProbes kDetection{.content = kContent};

}  // namespace

constinit const TFormatRow kTarFormat{
    .family = "tar",
    .types = kTypes,
    .detection = &kDetection,
    .method_name = MethodName,
};

}  // namespace orvix::tar
