#include "engine/formats/lha/lha_header_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/crc.h"
#include "engine/core/random_access.h"

namespace orvix::lha {
namespace {

constexpr std::size_t kLevel2Base = 26;
constexpr std::size_t kLevel01Fixed = 22;

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

void Set16(std::string& s, std::size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

void Set32(std::string& s, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// "a/b/c.txt" as folders "a\xFFb\xFF" and file "c.txt"; a folder's name has no file part.
void SplitName(const std::string& name, std::string& folders, std::string& file) {
  std::string stored = InternalToStoredName(name, TNameTarget::kUtf8Native, '/', false).bytes;
  const std::size_t slash = stored.rfind('/');
  if (slash == std::string::npos) {
    folders.clear();
    file = stored;
    return;
  }
  folders = stored.substr(0, slash + 1);
  std::replace(folders.begin(), folders.end(), '/', '\xFF');
  file = stored.substr(slash + 1);
}

// An extended header: type, data, and (filled in later) the size of the next.
std::string Extended(uint8_t type, const std::string& data) {
  std::string e(1, static_cast<char>(type));
  e += data;
  Put16(e, 0);
  return e;
}

// Chains extended headers: each one's last two bytes give the size of the next.
std::string Chain(const std::vector<std::string>& headers, uint16_t& first_size) {
  std::string out;
  first_size = headers.empty() ? 0 : static_cast<uint16_t>(headers[0].size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    std::string e = headers[i];
    Set16(e, e.size() - 2, i + 1 < headers.size() ? static_cast<uint16_t>(headers[i + 1].size()) : 0);
    out += e;
  }
  return out;
}

// The extended headers of raw from at (the first of size first), without names and folders.
std::vector<std::string> OtherExtended(const std::string& raw, std::size_t at, std::size_t first) {
  std::vector<std::string> kept;
  std::size_t size = first;
  while (size >= 3 && at + size <= raw.size()) {
    const std::string e = raw.substr(at, size);
    if (e[0] != 0x01 && e[0] != 0x02) kept.push_back(e);
    at += size;
    size = Le16(reinterpret_cast<const uint8_t*>(e.data()) + size - 2);
  }
  return kept;
}

// The common extended header (type 0), when the chain starting at `at` has one, holds the CRC-16
// of the whole header with its own two bytes taken as zero.
void UpdateHeaderCrc(std::string& header, std::size_t at, std::size_t first) {
  for (std::size_t size = first; size >= 3 && at + size <= header.size();) {
    if (header[at] == 0x00 && size >= 5) {
      Set16(header, at + 1, 0);
      Set16(header, at + 1, Crc16Update(kCrc16Init, header.data(), header.size()));
      return;
    }
    const std::size_t next = Le16(reinterpret_cast<const uint8_t*>(header.data()) + at + size - 2);
    at += size;
    size = next;
  }
}

std::string FinishLevel2(std::string header, const std::vector<std::string>& extended) {
  uint16_t first = 0;
  header += Chain(extended, first);
  Set16(header, 24, first);
  if ((header.size() & 0xFF) == 0) header.push_back('\0');
  Set16(header, 0, static_cast<uint16_t>(header.size()));
  UpdateHeaderCrc(header, kLevel2Base, first);
  return header;
}

}  // namespace

std::string Level2Header(const LhaNewHeader& h) {
  std::string header(kLevel2Base, '\0');
  std::memcpy(header.data() + 2, h.method, 5);
  Set32(header, 7, h.compressed_size);
  Set32(header, 11, h.uncompressed_size);
  Set32(header, 15, h.unix_time);
  header[19] = static_cast<char>(h.attributes);
  header[20] = 2;
  Set16(header, 21, h.crc);
  header[23] = 'U';
  std::string folders, file;
  SplitName(h.name, folders, file);
  std::vector<std::string> extended = {Extended(0x00, std::string(2, '\0')), Extended(0x01, file)};
  if (!folders.empty()) extended.push_back(Extended(0x02, folders));
  if (h.unix_mode) {
    extended.push_back(Extended(0x50, std::string(2, '\0')));
    Set16(extended.back(), 1, *h.unix_mode);
  }
  return FinishLevel2(std::move(header), extended);
}

std::string RenamedHeader(const LhaHeader& h, const std::string& raw, const std::string& new_name) {
  std::string folders, file;
  if (h.level == 0) {
    // The whole path in the name field, with DOS separators.
    std::string stored = InternalToStoredName(new_name, TNameTarget::kUtf8Native, '\\', false).bytes;
    if (!stored.empty() && stored.back() == '\\' && !h.IsDirectory()) stored.pop_back();
    const std::size_t old_name = static_cast<uint8_t>(raw[21]);
    std::string out = raw.substr(0, kLevel01Fixed) + stored + raw.substr(kLevel01Fixed + old_name);
    if (stored.size() > 255 || out.size() - 2 > 255) return {};
    out[21] = static_cast<char>(stored.size());
    out[0] = static_cast<char>(out.size() - 2);
    uint8_t sum = 0;
    for (std::size_t i = 2; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(out[i]));
    out[1] = static_cast<char>(sum);
    return out;
  }
  SplitName(new_name, folders, file);
  if (h.level == 1) {
    // File name in the base header, folders in extended header 2; the compressed size counts
    // the extended headers.
    const std::size_t old_name = static_cast<uint8_t>(raw[21]);
    const std::size_t base_size = static_cast<uint8_t>(raw[0]) + 2u;
    if (file.size() > 230) return {};
    std::string base = raw.substr(0, kLevel01Fixed) + file + raw.substr(kLevel01Fixed + old_name, base_size - kLevel01Fixed - old_name);
    std::vector<std::string> extended =
        OtherExtended(raw, base_size, Le16(reinterpret_cast<const uint8_t*>(raw.data()) + base_size - 2));
    if (!folders.empty()) extended.push_back(Extended(0x02, folders));
    uint16_t first = 0;
    const std::string chain = Chain(extended, first);
    base[21] = static_cast<char>(file.size());
    base[0] = static_cast<char>(base.size() - 2);
    Set16(base, base.size() - 2, first);
    Set32(base, 7, static_cast<uint32_t>(h.data_size + static_cast<int64_t>(chain.size())));
    uint8_t sum = 0;
    for (std::size_t i = 2; i < base.size(); ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(base[i]));
    base[1] = static_cast<char>(sum);
    std::string whole = base + chain;
    UpdateHeaderCrc(whole, base.size(), first);
    return whole;
  }
  if (h.level == 2) {
    std::vector<std::string> extended =
        OtherExtended(raw, kLevel2Base, Le16(reinterpret_cast<const uint8_t*>(raw.data()) + 24));
    extended.push_back(Extended(0x01, file));
    if (!folders.empty()) extended.push_back(Extended(0x02, folders));
    return FinishLevel2(raw.substr(0, kLevel2Base), extended);
  }
  return {};
}

}  // namespace orvix::lha
