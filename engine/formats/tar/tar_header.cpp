#include "engine/formats/tar/tar_header.h"

#include <algorithm>
#include <cstring>

#include "engine/core/random_access.h"

namespace orvix::tar {
namespace {

// No real long name or pax header comes near this; a larger one is damaged.
constexpr uint64_t kMaxMetadata = 1 << 20;
// A walk of metadata headers without a member between them ends here.
constexpr int kMaxMetadataInARow = 64;
// More stretches than any real sparse file has; a map past this is damaged.
constexpr std::size_t kMaxExtents = 1 << 20;

std::string Field(const uint8_t* b, std::size_t size) {
  const uint8_t* end = std::find(b, b + size, 0);
  return std::string(b, end);
}

uint64_t RoundUp(uint64_t size) {
  return (size + kTarBlock - 1) / kTarBlock * kTarBlock;
}

// A pax decimal time: seconds, perhaps with a fraction (dropped) or a sign.
bool PaxTime(const std::string& v, int64_t& out) {
  std::size_t i = 0;
  const bool negative = !v.empty() && v[0] == '-';
  if (negative) ++i;
  int64_t t = 0;
  bool any = false;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    if (t > (INT64_MAX - 9) / 10) return false;
    t = t * 10 + (v[i] - '0');
    any = true;
  }
  if (!any) return false;
  out = negative ? -t : t;
  return true;
}

bool PaxSize(const std::string& v, uint64_t& out) {
  uint64_t s = 0;
  if (v.empty()) return false;
  for (char c : v) {
    if (c < '0' || c > '9' || s > (UINT64_MAX - 9) / 10) return false;
    s = s * 10 + static_cast<uint64_t>(c - '0');
  }
  out = s;
  return true;
}

}  // namespace

bool ParseNumber(std::span<const uint8_t> f, uint64_t& value) {
  value = 0;
  if (!f.empty() && (f[0] & 0x80)) {
    // Base-256: the rest of the first byte's bits and the following bytes, big-endian. A
    // negative number (0xFF first) is not a size or a time we list.
    if (f[0] == 0xFF) return false;
    value = f[0] & 0x3F;
    for (std::size_t i = 1; i < f.size(); ++i) {
      if (value >> 56) return false;
      value = value << 8 | f[i];
    }
    return true;
  }
  // Leading blanks, then digits up to the first other byte (a NUL or blank ends the field; a
  // field that starts with NUL is 0, as other readers take it).
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '7'; ++i) {
    if (value >> 61) return false;
    value = value * 8 + (f[i] - '0');
  }
  return true;
}

bool ChecksumMatches(std::span<const uint8_t> h, bool signed_too) {
  if (h.size() < kTarBlock) return false;
  // Always octal text: the digits count, anything else is passed over.
  uint64_t stored = 0;
  for (std::size_t i = 148; i < 156; ++i)
    if (h[i] >= '0' && h[i] <= '7') stored = stored * 8 + (h[i] - '0');
  // Some old writers summed the bytes as signed characters.
  uint64_t sum = 0;
  int64_t signed_sum = 0;
  for (std::size_t i = 0; i < kTarBlock; ++i) {
    const bool field = i >= 148 && i < 156;
    sum += field ? 32 : h[i];
    signed_sum += field ? 32 : static_cast<int8_t>(h[i]);
  }
  return stored == sum || (signed_too && signed_sum >= 0 && stored == static_cast<uint64_t>(signed_sum));
}

bool TarReader::Block(int64_t pos, uint8_t* out) const {
  return pos >= 0 && source_.ReadAt(pos, out, kTarBlock) == static_cast<int64_t>(kTarBlock);
}

bool TarReader::Payload(int64_t pos, uint64_t size, std::string& out) const {
  if (size > kMaxMetadata || static_cast<int64_t>(size) > source_.Size() - pos) return false;
  out.resize(size);
  if (size && source_.ReadAt(pos, out.data(), size) != static_cast<int64_t>(size)) return false;
  return true;
}

// GNU tar's sparse files in pax archives. Format 0.0 repeats "offset" and "numbytes" pairs,
// 0.1 has them all in "map", 1.0 ("major" 1) puts the map in front of the data.
void TarReader::ApplySparseKey(Overrides& o, const std::string& key, const std::string& value) {
  o.sparse = true;
  uint64_t n = 0;
  if (key == "name") {
    o.sparse_name = value;
  } else if (key == "size" || key == "realsize") {
    o.has_real_size = PaxSize(value, o.real_size);
  } else if (key == "major") {
    o.map_in_data = PaxSize(value, n) && n == 1;
  } else if (key == "offset") {
    if (PaxSize(value, n) && o.extents.size() < kMaxExtents) o.extents.push_back({n, 0});
  } else if (key == "numbytes") {
    if (PaxSize(value, n) && !o.extents.empty()) o.extents.back().size = n;
  } else if (key == "map") {
    o.extents.clear();
    std::size_t at = 0;
    bool offset = true;
    while (at <= value.size() && o.extents.size() < kMaxExtents) {
      std::size_t comma = value.find(',', at);
      if (comma == std::string::npos) comma = value.size();
      if (!PaxSize(value.substr(at, comma - at), n)) break;
      if (offset) {
        o.extents.push_back({n, 0});
      } else {
        o.extents.back().size = n;
      }
      offset = !offset;
      at = comma + 1;
    }
  }
}

// Records "<length> <key>=<value>\n".
void TarReader::ApplyPax(const std::string& records, bool global) {
  Overrides& o = global ? global_ : next_;
  std::size_t at = 0;
  while (at < records.size()) {
    std::size_t space = records.find(' ', at);
    if (space == std::string::npos) return;
    uint64_t length = 0;
    if (!PaxSize(records.substr(at, space - at), length) || length < space - at + 2 ||
        length > records.size() - at)
      return;
    const std::string record = records.substr(space + 1, at + length - space - 2);  // without "\n"
    at += length;
    const std::size_t eq = record.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = record.substr(0, eq), value = record.substr(eq + 1);
    if (key == "path") {
      o.path = value;
    } else if (key == "linkpath") {
      o.linkpath = value;
    } else if (key == "size") {
      o.has_size = PaxSize(value, o.size);
    } else if (key == "mtime") {
      o.has_mtime = PaxTime(value, o.mtime);
    } else if (key.starts_with("GNU.sparse.")) {
      ApplySparseKey(o, key.substr(11), value);
    }
  }
}

namespace {

// Extents must follow each other inside the file, and their data must fit what is stored.
bool ValidExtents(const std::vector<SparseExtent>& extents, uint64_t real_size, uint64_t stored) {
  uint64_t next = 0, total = 0;
  for (const SparseExtent& e : extents) {
    if (e.offset < next || e.size > real_size || e.offset > real_size - e.size) return false;
    next = e.offset + e.size;
    total += e.size;
  }
  return total <= stored;
}

}  // namespace

bool TarReader::OldSparseMap(const uint8_t* h, int64_t& data, std::vector<SparseExtent>& extents) const {
  auto take = [&](const uint8_t* entry) {
    if (!entry[0]) return true;  // an unused slot
    SparseExtent e;
    if (!ParseNumber({entry, 12}, e.offset) || !ParseNumber({entry + 12, 12}, e.size)) return false;
    if (extents.size() >= kMaxExtents) return false;
    extents.push_back(e);
    return true;
  };
  for (int i = 0; i < 4; ++i)
    if (!take(h + 386 + 24 * i)) return false;
  bool more = h[482] != 0;
  uint8_t ext[kTarBlock];
  while (more) {
    if (!Block(data, ext)) return false;
    data += static_cast<int64_t>(kTarBlock);
    for (int i = 0; i < 21; ++i)
      if (!take(ext + 24 * i)) return false;
    more = ext[504] != 0;
  }
  return true;
}

int64_t TarReader::DataSparseMap(int64_t data, uint64_t size, std::vector<SparseExtent>& extents) const {
  uint8_t block[kTarBlock];
  uint64_t used = 0, count = 0, number = 0;
  bool have_count = false, digits = false;
  std::size_t values = 0;
  while (true) {
    if (used + kTarBlock > size || used >= kMaxMetadata || !Block(data + static_cast<int64_t>(used), block)) return -1;
    for (std::size_t i = 0; i < kTarBlock; ++i) {
      const uint8_t c = block[i];
      if (c >= '0' && c <= '9') {
        if (number > (UINT64_MAX - 9) / 10) return -1;
        number = number * 10 + (c - '0');
        digits = true;
        continue;
      }
      if (c != '\n' || !digits) return -1;
      if (!have_count) {
        if (number > kMaxExtents) return -1;
        count = number;
        have_count = true;
      } else if (values % 2 == 0) {
        extents.push_back({number, 0});
        ++values;
      } else {
        extents.back().size = number;
        ++values;
      }
      number = 0;
      digits = false;
      if (values == 2 * count) return static_cast<int64_t>(used + kTarBlock);
    }
    used += kTarBlock;
  }
}

TarStep TarReader::Next(TarMember& m) {
  uint8_t h[kTarBlock];
  const int64_t group = pos_;
  for (int metadata = 0; metadata <= kMaxMetadataInARow; ++metadata) {
    if (pos_ > source_.Size()) return TarStep::kBroken;
    // The end of the input is the end of the archive; a block cut short is damage.
    const int64_t got = pos_ >= 0 ? source_.ReadAt(pos_, h, kTarBlock) : -1;
    if (got == 0) return TarStep::kEnd;
    if (got != static_cast<int64_t>(kTarBlock)) return TarStep::kBroken;
    if (std::all_of(h, h + kTarBlock, [](uint8_t c) { return c == 0; })) return TarStep::kEnd;
    if (!ChecksumMatches({h, kTarBlock}, true)) return TarStep::kBroken;

    uint64_t size = 0;
    if (!ParseNumber({h + 124, 12}, size)) return TarStep::kBroken;
    char type = h[156] ? static_cast<char>(h[156]) : '0';
    // Before type flags had a value for them, a folder was a file whose name ends in "/".
    if (type == '0') {
      const std::string old_name = long_name_.empty() ? Field(h, 100) : long_name_;
      if (!old_name.empty() && old_name.back() == '/') type = '5';
    }
    const int64_t header = pos_;

    // Metadata for what follows.
    // Solaris writes 'X' for what POSIX calls 'x', and its ACLs as 'A' in front of a member.
    if (type == 'X') type = 'x';
    if (type == 'L' || type == 'K' || type == 'x' || type == 'g' || type == 'A') {
      std::string payload;
      const int64_t payload_at = pos_ + static_cast<int64_t>(kTarBlock);
      if (!Payload(payload_at, size, payload)) return TarStep::kBroken;
      if (type == 'L') long_name_ = payload.substr(0, payload.find('\0'));
      if (type == 'K') long_link_ = payload.substr(0, payload.find('\0'));
      if (type == 'x' || type == 'g') ApplyPax(payload, type == 'g');
      pos_ = payload_at + static_cast<int64_t>(RoundUp(size));
      continue;
    }
    // Members without data (links, devices, folders, FIFOs): a size some writers put there is
    // not data to skip.
    const bool no_data = type == '1' || type == '2' || type == '3' || type == '4' || type == '5' || type == '6' ||
                         type == 'V';
    // An old GNU sparse file continues its map in extension blocks (the flag at 482 of the
    // header, then at 504 of each extension).
    int64_t data = pos_ + static_cast<int64_t>(kTarBlock);
    std::vector<SparseExtent> extents;
    if (type == 'S' && !OldSparseMap(h, data, extents)) return TarStep::kBroken;
    const Overrides& o = next_;
    uint64_t data_size = o.has_size ? o.size : global_.has_size ? global_.size : size;
    if (no_data) data_size = 0;
    // A member whose data runs past the end is still read; the walk stops after it.
    if (data_size > static_cast<uint64_t>(source_.Size() - data)) {
      pos_ = source_.Size() + 1;
    } else {
      pos_ = data + static_cast<int64_t>(RoundUp(data_size));
    }
    if (type == 'V') {  // a volume label
      next_ = {};
      long_name_.clear();
      long_link_.clear();
      continue;
    }

    m = {};
    const bool posix = std::memcmp(h + 257, "ustar\0", 6) == 0;
    std::string name = Field(h, 100);
    if (posix && h[345]) name = Field(h + 345, 155) + "/" + name;
    if (!long_name_.empty()) name = long_name_;
    if (!global_.path.empty()) name = global_.path;
    if (!o.path.empty()) name = o.path;
    if (!o.sparse_name.empty()) name = o.sparse_name;
    m.name = name;
    m.link = Field(h + 157, 100);
    if (!long_link_.empty()) m.link = long_link_;
    if (!global_.linkpath.empty()) m.link = global_.linkpath;
    if (!o.linkpath.empty()) m.link = o.linkpath;
    m.type = type;
    m.size = data_size;
    m.unpacked = data_size;
    m.data = data;
    if (type == 'S') {
      uint64_t real = 0;
      if (ParseNumber({h + 483, 12}, real) && real) m.unpacked = real;
      m.sparse = true;
      m.extents = std::move(extents);
    } else if (o.sparse && (type == '0' || type == '7')) {
      m.sparse = true;
      if (o.map_in_data) {
        const int64_t map = DataSparseMap(data, data_size, m.extents);
        if (map < 0) return TarStep::kBroken;
        m.data += map;
        m.size -= static_cast<uint64_t>(map);
      } else {
        m.extents = o.extents;
      }
      if (o.has_real_size) m.unpacked = o.real_size;
    }
    if (m.sparse && !ValidExtents(m.extents, m.unpacked, m.size)) return TarStep::kBroken;
    uint64_t mtime = 0;
    ParseNumber({h + 136, 12}, mtime);
    m.mtime = static_cast<int64_t>(std::min<uint64_t>(mtime, INT64_MAX));
    if (global_.has_mtime) m.mtime = global_.mtime;
    if (o.has_mtime) m.mtime = o.mtime;
    uint64_t mode = 0, checksum = 0;
    ParseNumber({h + 100, 8}, mode);
    ParseNumber({h + 148, 8}, checksum);
    m.mode = static_cast<uint32_t>(mode);
    m.checksum = static_cast<uint32_t>(checksum);
    m.group = group;
    m.header = header;
    m.end = pos_;
    next_ = {};
    long_name_.clear();
    long_link_.clear();
    return TarStep::kMember;
  }
  return TarStep::kBroken;  // metadata without end
}

}  // namespace orvix::tar
