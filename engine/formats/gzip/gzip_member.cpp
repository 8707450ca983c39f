#include "engine/formats/gzip/gzip_member.h"

#include <algorithm>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/messages.h"
#include "engine/core/random_access.h"
#include "engine/zip/decompress_stream.h"

namespace orvix::gzip {
namespace {

constexpr std::size_t kFixedHeader = 10;
constexpr std::size_t kTrailer = 8;
// A name longer than any path is kept only this far; the rest is still passed over.
constexpr std::size_t kLongestName = 4096;

bool ReadExactly(TStream32& in, void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t n = in.Read(out + done, count - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// A NUL-terminated field: passed over in pieces, kept (up to kLongestName) when out is set.
bool ReadString(TStream32& in, TCrcAccumulator& crc, std::string* out) {
  uint8_t piece[512];
  while (true) {
    const int64_t start = in.GetPosition();
    const int64_t n = in.Read(piece, sizeof piece);
    if (n <= 0) return false;
    const uint8_t* nul = std::find(piece, piece + n, 0);
    const int64_t used = nul - piece + (nul < piece + n ? 1 : 0);
    crc.Update(piece, static_cast<std::size_t>(used));
    if (out && out->size() < kLongestName)
      out->append(piece, piece + std::min<std::size_t>(static_cast<std::size_t>(nul - piece), kLongestName - out->size()));
    if (nul < piece + n) {
      in.Seek(start + used, soFromBeginning);
      return true;
    }
  }
}

}  // namespace

int ReadGzipHeader(TStream32& in, GzipHeader& h) {
  h = GzipHeader{};
  uint8_t b[kFixedHeader];
  if (!ReadExactly(in, b, kFixedHeader) || b[0] != 0x1F || (b[1] != 0x8B && b[1] != 0x9E)) return kMsgBadFileHeader;
  if (b[2] != 8) return kMsgUnsupportedMethod;
  h.flags = b[3];
  if (h.flags & kFlagEncrypted) return kMsgPasswordProtected;
  if (h.flags & 0xC0) return kMsgUnknownFlags;
  h.mtime = Le32(b + 4);
  h.extra_flags = b[8];
  TCrcAccumulator crc;
  crc.Update(b, kFixedHeader);
  if (h.flags & kFlagExtra) {
    uint8_t x[2];
    if (!ReadExactly(in, x, 2)) return kMsgBadFileHeader;
    crc.Update(x, 2);
    std::vector<uint8_t> extra(Le16(x));
    if (!ReadExactly(in, extra.data(), static_cast<int64_t>(extra.size()))) return kMsgBadFileHeader;
    crc.Update(extra.data(), extra.size());
  }
  if (h.flags & kFlagName) {
    h.name.emplace();
    if (!ReadString(in, crc, &*h.name)) return kMsgBadFileHeader;
  }
  if ((h.flags & kFlagComment) && !ReadString(in, crc, nullptr)) return kMsgBadFileHeader;
  if (h.flags & kFlagHeaderCrc) {
    uint8_t c[2];
    if (!ReadExactly(in, c, 2)) return kMsgBadFileHeader;
    if (Le16(c) != (crc.Final() & 0xFFFF)) return kMsgHeaderCrcError;
  }
  h.data = in.GetPosition();
  return 0;
}

GzipReader::GzipReader(TStream32& archive) : archive_(archive), archive_size_(archive.GetSize()) {
  header_error_ = ReadGzipHeader(archive_, first_);
  if (header_error_ == 0 && !StartMember()) header_error_ = error_;
}

GzipReader::~GzipReader() = default;

bool GzipReader::StartMember() {
  try {
    member_ = std::make_unique<zip::TDecompressStream>(
        archive_, zip::kMethodDeflate, static_cast<uint64_t>(std::max<int64_t>(archive_size_ - archive_.GetPosition(), 0)),
        std::nullopt);
  } catch (const std::exception&) {
    error_ = kMsgDecompressionError;
    return false;
  }
  member_size_ = 0;
  return true;
}

// After a member's last block: its trailer, then the next member or the end.
bool GzipReader::EndMember() {
  const uint32_t crc = member_->Crc().Final();
  member_.reset();  // leaves the archive right after the deflate data
  uint8_t t[kTrailer];
  if (!ReadExactly(archive_, t, kTrailer)) {
    error_ = kMsgUnexpectedEndOfFile;
    return false;
  }
  if (Le32(t) != crc || Le32(t + 4) != member_size_) {
    error_ = kMsgCrcFailed;
    return false;
  }
  uint8_t magic[2];
  const int64_t next = archive_.GetPosition();
  const int64_t n = archive_.Read(magic, 2);
  if (n <= 0) {
    done_ = true;
    return true;
  }
  if (n < 2 || magic[0] != 0x1F || magic[1] != 0x8B) {
    trailing_ = true;
    done_ = true;
    return true;
  }
  archive_.Seek(next, soFromBeginning);
  GzipHeader header;
  if (const int e = ReadGzipHeader(archive_, header); e != 0) {
    error_ = e;
    return false;
  }
  return StartMember();
}

int64_t GzipReader::Read(void* buffer, int64_t count) {
  while (true) {
    if (error_ != 0 || header_error_ != 0) return -1;
    if (done_) return 0;
    const int64_t n = member_->Read(buffer, count);
    if (n > 0) {
      member_size_ += static_cast<uint32_t>(n);
      return n;
    }
    if (n < 0 || !member_->AtEnd()) {
      error_ = n == codecs::kInflateBufError ? kMsgUnexpectedEndOfFile : kMsgDecompressionError;
      return -1;
    }
    if (!EndMember()) return -1;
  }
}

}  // namespace orvix::gzip
