#include "engine/core/arc_type_detector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace orvix {
namespace {

constexpr int64_t kMinimumSize = 20;
constexpr std::size_t kHeadSize = 32767;
constexpr std::size_t kProbeBytes = 32;  // enough for every row of the signature table
constexpr int64_t kScanBlock = 32768;
constexpr int kScanBlocks = 11;
constexpr int64_t kExeScanStart = 17000;
constexpr std::size_t kUueWindow = 5000;
constexpr std::size_t kTarBlock = 512;

// Where known self-extractor stubs end and their ARC or PAK archive begins.
constexpr int64_t kArcStubProbes[] = {6674, 6867, 7716, 8601, 13138};

using Bytes = std::span<const uint8_t>;

bool At(Bytes b, std::size_t pos, std::string_view text) {
  return pos + text.size() <= b.size() && std::memcmp(b.data() + pos, text.data(), text.size()) == 0;
}

// Reads up to kProbeBytes at pos; the result is shorter near the end of the file.
std::vector<uint8_t> Probe(const RandomAccessSource& src, int64_t pos, std::size_t size = kProbeBytes) {
  std::vector<uint8_t> out(size);
  int64_t got = pos < 0 ? -1 : src.ReadAt(pos, out.data(), size);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

bool IsAceMarker(Bytes b) {
  return At(b, 7, "**ACE**");
}

bool IsLhaMethod(Bytes b, std::size_t pos) {
  // "-lh5-" or "-lz5-": hyphen, l, h or z, a method character, hyphen.
  return pos + 5 <= b.size() && b[pos] == '-' && b[pos + 1] == 'l' &&
         (b[pos + 2] == 'h' || b[pos + 2] == 'z') && b[pos + 4] == '-';
}

bool KnownZipRecordType(uint8_t a, uint8_t b) {
  return (a == 3 && b == 4) || (a == 1 && b == 2) || (a == 5 && b == 6) || (a == 7 && b == 8) ||
         (a == '0' && b == '0');
}

// A TAR header's stored checksum (octal text, anything else passed over) against the sum of its
// bytes with the checksum field counted as blanks.
bool TarChecksumMatches(Bytes h) {
  uint64_t stored = 0;
  for (std::size_t i = 148; i < 156; ++i)
    if (h[i] >= '0' && h[i] <= '7') stored = stored * 8 + (h[i] - '0');
  uint64_t sum = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) sum += (i >= 148 && i < 156) ? 32 : h[i];
  return stored == sum;
}

// The TAR test; on success sets offset to the header after a volume header, when there is one.
bool LooksLikeTar(const RandomAccessSource& src, int64_t size, int64_t* offset) {
  if (size <= static_cast<int64_t>(kTarBlock)) return false;
  std::vector<uint8_t> h = Probe(src, 0, kTarBlock);
  if (h.size() != kTarBlock) return false;
  if (h[156] == 'V') {
    *offset = kTarBlock;
    if (size >= static_cast<int64_t>(2 * kTarBlock)) h = Probe(src, kTarBlock, kTarBlock);
  }
  if (h.size() == kTarBlock && TarChecksumMatches(h)) return true;
  *offset = -1;
  return false;
}

// Two bytes 0x60 0xEA turn up every few kilobytes in compressed or random data; an ARJ header
// also has a plausible size and the CRC-32 of its basic header right behind it.
bool ArjHeaderCrcMatches(const RandomAccessSource& src, int64_t pos) {
  constexpr std::size_t kMaxArjHeader = 2600;
  std::vector<uint8_t> h = Probe(src, pos, 4);
  if (h.size() < 4) return false;
  std::size_t size = Le16(&h[2]);
  if (size < 30 || size > kMaxArjHeader) return false;
  std::vector<uint8_t> basic = Probe(src, pos + 4, size + 4);
  if (basic.size() != size + 4) return false;
  uLong crc = crc32(0L, basic.data(), static_cast<uInt>(size));
  return static_cast<uint32_t>(crc) == Le32(&basic[size]);
}

struct ScanHit {
  TArcType type = atNA;
  int64_t offset = -1;
};

// The signature scan: eleven 32 KiB blocks from start, every position tested.
ScanHit SignatureScan(const RandomAccessSource& src, int64_t start, const DetectorServices& services,
                      ArchiveLocation& loc) {
  const int64_t size = src.Size();
  if (start >= size) return {};
  std::vector<uint8_t> block(kScanBlock);
  auto variant = [](int64_t offset, TArcType plain, TArcType exe) { return offset == 0 ? plain : exe; };
  for (int n = 0; n < kScanBlocks; ++n) {
    const int64_t block_pos = start + n * kScanBlock;
    if (block_pos >= size) break;
    int64_t got = src.ReadAt(block_pos, block.data(), block.size());
    if (got <= 0) break;
    Bytes b(block.data(), static_cast<std::size_t>(got));
    for (std::size_t i = 0; i < b.size(); ++i) {
      const int64_t pos = block_pos + static_cast<int64_t>(i);
      switch (b[i]) {
        case '*':
          if (At(b, i, "**ACE") && pos + 5 < size && pos - 7 >= 0)
            return {variant(pos - 7, atAce, atAceExe), pos - 7};
          break;
        case '-':
          if (IsLhaMethod(b, i) && pos + 5 < size && pos - 2 >= 0)
            return {variant(pos - 2, atLha, atLhaExe), pos - 2};
          break;
        case 'B':
          if (At(b, i, "BH\x05\x07") && !At(b, i + 4, "\x0F\x94\xC3\x84"))
            return {variant(pos, atBh, atBhExe), pos};
          break;
        case 'M':
          if (start != 0 && pos + 5 < size && i + 8 <= b.size() && At(b, i, "MSCF") && b[i + 4] == 0 &&
              b[i + 5] == 0 && b[i + 6] == 0 && b[i + 7] == 0)
            return {variant(pos, atCab, atCabExe), pos};
          break;
        case 'P':
          if (At(b, i, "PK\x03\x04") && !At(b, i + 4, "\x74\x0B\x3D\x00")) {
            zip::ZipLocation z = zip::FindEndOfCentral(src, services.scramble_keys);
            loc.header_state = z.state;
            loc.sfx_prefix_size = z.sfx_prefix_size;
            loc.end_record = z.end_record;
            loc.first_central = z.first_central;
            loc.first_local = z.first_local;
            return {start == 0 ? atZip : atZipExe, z.result > 0 ? z.result : pos};
          }
          break;
        case 'R':
          if (At(b, i, "Rar!")) return {variant(pos, atRar, atRarExe), pos};
          break;
        case 0x60:
          if (i + 4 <= b.size() && b[i + 1] == 0xEA && ArjHeaderCrcMatches(src, pos)) {
            // A second ARJ header where the first one ends, when that lies in this block.
            std::size_t next = i + 10 + Le16(&b[i + 2]);
            if (next + 2 > b.size() || (b[next] == 0x60 && b[next + 1] == 0xEA))
              return {variant(pos, atArj, atArjExe), pos};
          }
          break;
        default:
          break;
      }
    }
  }
  return {};
}

// The signature table, less the rows that put the archive at a fixed offset (the ARC stub's
// 7716) beyond the end of this file: those bytes are not that stub.
Signature SignatureInFile(Bytes b, bool in_executable, int64_t file_size) {
  Signature sig = SignatureType(b, in_executable);
  if (sig.offset_start >= file_size) return {};
  return sig;
}

void TakeZipLocation(ArchiveLocation& loc, const zip::ZipLocation& z) {
  loc.header_state = z.state;
  loc.sfx_prefix_size = z.sfx_prefix_size;
  loc.end_record = z.end_record;
  loc.first_central = z.first_central;
  loc.first_local = z.first_local;
}

bool EndsWithJar(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".jar";
}

// Resource strings count as offsets only when they are 1 to 5 ASCII digits.
std::optional<int64_t> NumericString(const std::u16string& s) {
  if (s.empty() || s.size() > 5) return std::nullopt;
  int64_t value = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// Detection of a file that starts with "MZ".
void DetectExecutable(const RandomAccessSource& src, Bytes head, const DetectorServices& services,
                      ArchiveLocation& loc) {
  const int64_t size = loc.archive_size;

  // Fixed probes for known stubs.
  for (int64_t at : kArcStubProbes) {
    if (at + 3 > size) break;
    std::vector<uint8_t> b = Probe(src, at, 2);
    if (b.size() < 2 || b[0] != 0x1A) continue;
    if (b[1] == 0x08 || b[1] == 0x09) {
      loc.type = atArcExe;
    } else if (b[1] == 0x0A || b[1] == 0x0B) {
      loc.type = atPakExe;
    } else {
      continue;
    }
    loc.offset_start = at;
    return;
  }
  if (size > 1949 && IsLhaMethod(Probe(src, 1947, 6), 0)) {
    loc.type = atLhaExe;
    loc.offset_start = 1945;
    return;
  }
  for (int64_t at : {int64_t{7612}, int64_t{25661}}) {
    if (size > at + 4 && At(Probe(src, at, 4), 0, "PK\x03\x04")) {
      loc.type = atZipExe;
      loc.offset_start = at;
      return;
    }
  }

  // Resource probe: stubs that record their own length as numbered string resources.
  if (services.string_resource) {
    for (uint32_t id = 1; id <= 7; ++id) {
      std::optional<std::u16string> text = services.string_resource(src, id);
      if (!text) break;
      std::optional<int64_t> candidate = NumericString(*text);
      if (!candidate || *candidate >= size) break;
      std::vector<uint8_t> b = Probe(src, *candidate, 14);
      if (IsAceMarker(b)) {
        loc.type = atAceExe;
        loc.offset_start = *candidate;
        return;
      }
      if (b.size() < 14) continue;
      std::vector<uint8_t> wide = Probe(src, *candidate);
      Signature sig = SignatureInFile(wide, true, size);
      if (InvalidArcTypes.Contains(sig.type)) continue;
      loc.type = sig.type;
      loc.offset_start = sig.offset_start >= 0 ? sig.offset_start : *candidate;
      if (ZipArcTypes.Contains(sig.type)) {
        zip::ZipLocation z = zip::FindEndOfCentral(src, services.scramble_keys);
        TakeZipLocation(loc, z);
        if (!z.state.Empty()) loc.offset_start = z.result;
      }
      return;
    }
  }

  // DOS image end: where the loader stops reading the executable (the formula keeps the original
  // arithmetic, which counts the last page twice when it is full).
  int64_t end = static_cast<int64_t>(Le16(head.data() + 4)) * 512 + Le16(head.data() + 2) - 512;
  if (end > 0 && end + 4 < size) {
    std::vector<uint8_t> b = Probe(src, end);
    if (b.size() >= 4 && b[2] == 0x60 && b[3] == 0xEA) {
      end += 2;
      b = Probe(src, end);
    }
    loc.offset_start = end;
    if (end + 4 < size && !At(b, 0, "PK\x03\x04")) {
      Signature sig = SignatureInFile(b, true, size);
      if (!InvalidArcTypes.Contains(sig.type) && sig.hit == SignatureHit::kType) {
        loc.type = sig.type;
        if (sig.offset_start >= 0) loc.offset_start = sig.offset_start;
        return;
      }
    }
  }

  // A ZIP archive appended to any executable.
  zip::ZipLocation z = zip::FindEndOfCentral(src, services.scramble_keys);
  TakeZipLocation(loc, z);
  loc.offset_start = z.result;
  if (z.result > 0) {
    loc.type = atZipExe;
    return;
  }

  ScanHit hit = SignatureScan(src, kExeScanStart, services, loc);
  loc.type = hit.type;
  loc.offset_start = hit.offset;
  return;
}

void DetectPlain(const RandomAccessSource& src, Bytes head, const std::string& path,
                 const DetectorServices& services, ArchiveLocation& loc) {
  const int64_t size = loc.archive_size;

  // Leading zero bytes: an LHA archive behind a 128-byte header, or any archive after padding.
  std::size_t zeros = 0;
  while (zeros < head.size() && head[zeros] == 0) ++zeros;
  if (zeros > 0 && size - static_cast<int64_t>(zeros) > 132 && head.size() > 131 && head[130] == '-' &&
      head[131] == 'l') {
    loc.type = atLha;
    loc.offset_start = 128;
    return;
  }
  const int64_t first = static_cast<int64_t>(zeros);
  std::vector<uint8_t> at_first = Probe(src, first);
  Signature sig = SignatureInFile(at_first, false, size);
  loc.type = sig.type;

  switch (sig.type) {
    case atFileOpenErr:
    case atUnknown:
      return;
    case atZip: {
      zip::ZipLocation z = zip::FindEndOfCentral(src, services.scramble_keys);
      TakeZipLocation(loc, z);
      loc.offset_start = z.result;
      if (!z.state.Contains(htLocal) && !z.state.Contains(htCentral) && z.result <= 0) {
        loc.offset_start = first;
        loc.header_state.Add(htLocal);
      }
      // The last volume of a split set starts like any ZIP; its end record names its disk.
      if (z.end_record && z.end_record->this_disk != 0) loc.type = SpannedDiskType(path, services);
      break;
    }
    case atZipDS:
    case atZipMV:
      break;  // decided by the spanned-disk test below
    default:
      if (sig.hit == SignatureHit::kType && !InvalidArcTypes.Contains(sig.type)) {
        if (IsAceMarker(head)) loc.type = atAce;
        loc.offset_start = sig.offset_start >= 0 ? sig.offset_start : first;
        return;
      }
      break;
  }

  if (sig.hit != SignatureHit::kType) {
    loc.type = SpannedDiskType(path, services);
    if (!InvalidArcTypes.Contains(loc.type)) {
      zip::ZipLocation z = zip::FindEndOfCentral(src, services.scramble_keys);
      TakeZipLocation(loc, z);
      loc.offset_start = z.result;
      if (z.state.Empty()) loc.header_state = THeaderTypeState(htLocal);
    }
    return;
  }
  if (!InvalidArcTypes.Contains(loc.type)) return;

  if (IsAceMarker(head)) {
    loc.type = atAce;
    loc.offset_start = first;
    return;
  }
  if (LooksLikeUuencoded(head.first(std::min(head.size(), kUueWindow)))) {
    loc.type = atUUE;
    loc.offset_start = first;
    return;
  }
  int64_t tar_offset = -1;
  if (LooksLikeTar(src, size, &tar_offset)) {
    loc.type = atTar;
    loc.offset_start = tar_offset;
    return;
  }
  zip::ZipLocation z = zip::FindEndOfCentral(src, services.scramble_keys);
  if (z.end_record && z.end_record->this_disk != 0) {
    TakeZipLocation(loc, z);
    loc.offset_start = z.result;
    loc.type = SpannedDiskType(path, services);
    return;
  }
  if (z.result > 0) {
    TakeZipLocation(loc, z);
    loc.type = atZip;
    loc.offset_start = z.result;
    return;
  }
  ScanHit hit = SignatureScan(src, 0, services, loc);
  loc.type = hit.type;
  loc.offset_start = hit.offset;
}

}  // namespace

Signature SignatureType(Bytes b, bool exe) {
  Signature s;
  auto pick = [&](TArcType start, TArcType in_exe) {
    s.type = exe ? in_exe : start;
    return s;
  };
  if (b.size() < 2) return s;
  if (At(b, 0, "BH\x05\x07")) return pick(atBh, atBhExe);
  if (At(b, 0, "Rar!")) return pick(atRar, atRarExe);
  if (At(b, 0, "PKG5")) return pick(atUnknown, atUnknown);
  if (At(b, 0, "MSCF")) return pick(atCab, atCabExe);
  if (At(b, 0, "\xB7\xDF\x54\x57")) {
    if (exe) s.offset_start = 7716;
    return pick(atArc, atArcExe);
  }
  if (At(b, 0, "\x13\x5D\x65\x8C")) return pick(atMsGZ, atUnsupported);
  if (IsLhaMethod(b, 2)) return pick(atLha, atLhaExe);
  if (b[0] == 0x1A) {
    if (b[1] == 0x02 || b[1] == 0x1E) return pick(atArc, atUnsupported);
    if (b[1] == 0x08 || b[1] == 0x09) return pick(atArc, atArcExe);
    if (b[1] == 0x0A || b[1] == 0x0B) return pick(atPak, atPakExe);
  }
  // "%!" is left out on purpose: it starts every PostScript file.
  if (b[0] == 0x1F && (b[1] == 0x1E || b[1] == 0x8B || b[1] == 0x9D || b[1] == 0x9E || b[1] == 0xA0))
    return pick(atGZip, atUnsupported);
  if (b[0] == 'H' && b[1] == 'A') return pick(atHA, atUnsupported);
  // "PK" alone starts too many text files; it counts only before a known record type.
  if (b.size() >= 4 && b[0] == 'P' && (b[1] == 'K' || b[1] == 'L') && KnownZipRecordType(b[2], b[3])) {
    if (b[2] == 1 && b[3] == 2) {
      s.type = atZipMV;
      s.hit = SignatureHit::kSpannedDiskThenEndSearch;
      return s;
    }
    if (b[2] == 7 && b[3] == 8) {
      s.type = atZipMV;
      s.hit = SignatureHit::kSpannedDisk;
      return s;
    }
    return pick(atZip, atZipExe);
  }
  if (At(b, 0, "ZOO") && b.size() >= 24 && Le32(b.data() + 20) == 0xFDC4A7DC)
    return pick(atZoo, atUnsupported);
  if (b[0] == 0xB7 && (b[1] == 0x92 || b[1] == 0xDF)) {
    s.offset_start = 7716;
    s.type = atArcExe;
    return s;
  }
  if (b[0] == 0x60 && b[1] == 0xEA) return pick(atArj, atArjExe);
  return s;
}

TArcType SpannedDiskType(const std::string& path, const DetectorServices& services) {
  if (!services.query_drive) return atZipMV;
  std::optional<DriveFacts> drive = services.query_drive(path);
  if (!drive) return atNA;
  if (!drive->removable) return atZipMV;
  std::string label = drive->label.substr(0, drive->label.find(' '));
  std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::toupper(c); });
  return label == "PKBACK#" ? atZipDS : atZipMV;
}

bool LooksLikeUuencoded(Bytes b) {
  bool armed = false;
  for (std::size_t i = 0; i + 2 < b.size(); ++i) {
    if (i != 0 && b[i - 1] != '\n') continue;
    if (At(b, i, "begin 6") || At(b, i, "begin 7")) return true;
    if (At(b, i, "begin")) {
      armed = true;
    } else if (armed && b[i] == 'M') {
      return true;
    }
  }
  return false;
}

ArchiveLocation DetectArchive(const RandomAccessSource& src, const std::string& path,
                              const DetectorServices& services) {
  ArchiveLocation loc;
  loc.archive_size = src.Size();
  if (loc.archive_size < kMinimumSize) return loc;

  std::vector<uint8_t> head(kHeadSize);
  int64_t got = src.ReadAt(0, head.data(), head.size());
  if (got < kMinimumSize) return loc;
  head.resize(static_cast<std::size_t>(got));

  if (head[0] == 'M' && head[1] == 'Z') {
    DetectExecutable(src, head, services, loc);
  } else {
    DetectPlain(src, head, path, services, loc);
  }

  if (InvalidArcTypes.Contains(loc.type)) return loc;
  if (loc.offset_start < 0) loc.offset_start = 0;
  if (loc.type == atZip && EndsWithJar(path)) loc.type = atJar;
  return loc;
}

}  // namespace orvix
