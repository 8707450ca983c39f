#include "engine/formats/gzip/gzip_listing.h"

#include <algorithm>

#include "engine/codecs/inflate.h"
#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/header_walk.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/formats/gzip/gzip_method_names.h"
#include "engine/formats/gzip/gzip_names.h"
#include "platform/file.h"

namespace orvix::gzip {
namespace {

constexpr std::size_t kHeader = 10;
constexpr std::size_t kTrailer = 8;
constexpr std::size_t kMaxName = 4096;
constexpr std::size_t kMaxString = 64 * 1024;
constexpr uint32_t kNormalAttribute = 0x80;

// Skips a NUL-terminated string at pos (returned in out, at most max bytes kept).
bool SkipString(const TWalkFile& file, int64_t& pos, std::string* out) {
  const std::vector<uint8_t> b = file.ReadUpTo(pos, kMaxString);
  auto nul = std::find(b.begin(), b.end(), 0);
  if (nul == b.end()) return false;
  if (out) out->assign(b.begin(), b.begin() + std::min<std::ptrdiff_t>(nul - b.begin(), kMaxName));
  pos += (nul - b.begin()) + 1;
  return true;
}

// Where the first member's deflate data ends, found by decoding it; -1 when it does not decode.
int64_t DeflateEnd(const TWalkFile& file, int64_t start) {
  codecs::InflateStream s;
  if (codecs::InflateInit(&s, -15) != codecs::kInflateOk) return -1;
  std::vector<uint8_t> in(64 * 1024), out(64 * 1024);
  int64_t pos = start;
  int64_t end = -1;
  while (true) {
    if (s.avail_in == 0) {
      std::vector<uint8_t> got = file.ReadUpTo(pos, in.size());
      if (got.empty()) break;
      std::copy(got.begin(), got.end(), in.begin());
      s.next_in = in.data();
      s.avail_in = static_cast<uint32_t>(got.size());
      pos += static_cast<int64_t>(got.size());
    }
    s.next_out = out.data();
    s.avail_out = static_cast<uint32_t>(out.size());
    const int status = codecs::Inflate(&s, codecs::kInflateNoFlush);
    if (status == codecs::kInflateStreamEnd) {
      end = start + static_cast<int64_t>(s.total_in);
      break;
    }
    if (status != codecs::kInflateOk) break;
  }
  codecs::InflateEnd(&s);
  return end;
}

}  // namespace

void ListGZip(TListRun& run) {
  TWalkFile file;
  if (!file.Open(run.ArchiveFile())) {
    run.Error(run.ArchiveFile(), "", kMsgErrorOpeningFile);
    return;
  }
  const std::optional<platform::FileInfo> info = platform::StatPath(run.ArchiveFile());
  std::vector<uint8_t> h;
  if (!file.Read(0, kHeader, h) || h[0] != 0x1F) {
    run.Error(run.ArchiveFile(), "", kMsgBadFileHeader);
    return;
  }
  const int64_t size = file.Size();
  TEntryInfo& e = run.Entry();
  e = TEntryInfo{};
  e.name = CompressedEntryName(run.ArchiveFile(), std::nullopt);
  e.method = h[2];
  e.method_name = MethodText(h[2], h[0], h[1]);
  e.volume_name = file.Path();
  if (info && info->dos_attributes != kNormalAttribute) e.external_attr = info->dos_attributes;

  switch (h[1]) {
    case 0x8B:
    case 0x9E: {
      const uint8_t flags = h[3];
      int64_t pos = kHeader;
      if (flags & 0x04) {
        std::vector<uint8_t> x;
        pos = file.Read(pos, 2, x) ? pos + 2 + Le16(x.data()) : size + 1;
      }
      std::string stored;
      if ((flags & 0x08) && !SkipString(file, pos, &stored)) pos = size + 1;
      if ((flags & 0x10) && pos <= size && !SkipString(file, pos, nullptr)) pos = size + 1;
      if (flags & 0x02) pos += 2;
      if (pos + static_cast<int64_t>(kTrailer) > size) {
        run.Error(run.ArchiveFile(), "", kMsgBadFileHeader);
        return;
      }
      e.name = CompressedEntryName(run.ArchiveFile(), (flags & 0x08) ? std::optional(stored) : std::nullopt,
                                   flags & 0x01);
      std::vector<uint8_t> t;
      file.Read(size - static_cast<int64_t>(kTrailer), kTrailer, t);
      e.crc = Le32(t.data());
      e.unpacked_size = Le32(t.data() + 4);
      e.packed_size = size - pos - static_cast<int64_t>(kTrailer);
      e.date = UnixToDateTime(Le32(&h[4]));
      e.encrypted = flags & 0x20;
      // Members written one after another (pigz, concatenated files): the trailer gives only
      // the last member's size, so the whole size is not known.
      if (h[2] == 8) {
        const int64_t end = DeflateEnd(file, pos);
        if (end >= 0 && end + static_cast<int64_t>(kTrailer) < size) {
          const std::vector<uint8_t> next = file.ReadUpTo(end + static_cast<int64_t>(kTrailer), 2);
          if (next.size() == 2 && next[0] == 0x1F && next[1] == 0x8B) {
            e.unpacked_size = 0;
            e.unpacked_size_unknown = true;
          }
        }
      }
      break;
    }
    case 0x9D:
      e.date = info ? UnixToDateTime(info->mtime) : TDateTime{};
      e.packed_size = size - 3;
      e.unpacked_size_unknown = true;
      break;
    default:
      e.date = UnixToDateTime(Le32(&h[4]));
      e.packed_size = std::max<int64_t>(size - static_cast<int64_t>(kHeader), 0);
      e.unpacked_size = e.packed_size;
      break;
  }
  e.ratio = e.unpacked_size_unknown ? 0 : Ratio(e.unpacked_size, e.packed_size);
  run.HeaderRead(e.name);
  run.ReportEntry(0);
}

}  // namespace orvix::gzip
