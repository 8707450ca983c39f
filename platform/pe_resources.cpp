#include "platform/pe_resources.h"

#include <algorithm>
#include <cstring>

namespace orvix::platform {

namespace {

constexpr uint32_t kRtString = 6;
constexpr uint32_t kLanguageNeutral = 0;
constexpr uint32_t kLanguageUsEnglish = 0x409;
constexpr uint32_t kMaxSections = 96;            // the loader's own limit
constexpr uint32_t kMaxDirectoryEntries = 4096;  // far above any real resource directory
constexpr uint32_t kMaxStringBlock = 64 * 1024;  // 16 strings; real blocks are a few KiB
constexpr uint32_t kHighBit = 0x80000000u;

uint16_t Le16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

bool PeStringResources::ReadExact(int64_t offset, void* buffer, size_t size) const {
  if (offset < 0 || size > static_cast<uint64_t>(file_size_) ||
      static_cast<uint64_t>(offset) > static_cast<uint64_t>(file_size_) - size)
    return false;
  auto* p = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    int64_t n = read_(offset + static_cast<int64_t>(done), p + done, size - done);
    if (n <= 0 || static_cast<uint64_t>(n) > size - done) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::optional<int64_t> PeStringResources::RvaToOffset(uint32_t rva, uint32_t size) const {
  for (const Section& s : sections_) {
    if (rva < s.virtual_address) continue;
    uint64_t delta = rva - s.virtual_address;
    if (delta < s.raw_size && size <= s.raw_size - delta)
      return int64_t{s.raw_offset} + static_cast<int64_t>(delta);
  }
  return std::nullopt;
}

std::optional<PeStringResources> PeStringResources::Open(ReadAtFn read, int64_t file_size) {
  if (!read || file_size < 64) return std::nullopt;
  PeStringResources pe(std::move(read), file_size);

  // DOS header: "MZ" at 0, offset of the PE header at 0x3C.
  unsigned char dos[64];
  if (!pe.ReadExact(0, dos, sizeof(dos)) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  int64_t pe_offset = Le32(dos + 0x3C);

  //   +0  "PE\0\0"
  //   +4  COFF header: machine(2) sections(2) time(4) symbols(4) symbol count(4)
  //       optional header size(2) characteristics(2)
  //   +24 optional header, then the section table
  unsigned char coff[24];
  if (!pe.ReadExact(pe_offset, coff, sizeof(coff)) || std::memcmp(coff, "PE\0\0", 4) != 0)
    return std::nullopt;
  uint32_t section_count = std::min<uint32_t>(Le16(coff + 6), kMaxSections);
  uint32_t optional_size = Le16(coff + 20);

  // Optional header: magic 0x10B (PE32) or 0x20B (PE32+); the count of data directories and the
  // directories themselves sit 16 bytes further on in PE32+ (64-bit image base and stack sizes).
  unsigned char optional[240] = {};
  uint32_t optional_read = std::min<uint32_t>(optional_size, sizeof(optional));
  if (optional_read < 2 || !pe.ReadExact(pe_offset + 24, optional, optional_read)) return std::nullopt;
  uint32_t directories;
  switch (Le16(optional)) {
    case 0x10B:
      directories = 96;
      break;
    case 0x20B:
      directories = 112;
      break;
    default:
      return std::nullopt;
  }
  constexpr uint32_t kResourceDirectory = 2;  // export, import, resource, ...
  uint32_t resource_entry = directories + kResourceDirectory * 8;
  if (optional_read < resource_entry + 8 || Le32(optional + directories - 4) <= kResourceDirectory)
    return pe;  // no resource directory: a valid image without strings
  uint32_t resource_rva = Le32(optional + resource_entry);
  if (resource_rva == 0 || Le32(optional + resource_entry + 4) == 0) return pe;

  // Section table: 40-byte rows; virtual address at +12, raw size at +16, raw offset at +20.
  std::vector<unsigned char> table(section_count * 40);
  if (!pe.ReadExact(pe_offset + 24 + optional_size, table.data(), table.size())) return pe;
  for (uint32_t i = 0; i < section_count; ++i) {
    const unsigned char* row = table.data() + i * 40;
    Section s{Le32(row + 12), Le32(row + 16), Le32(row + 20)};
    if (s.raw_offset >= static_cast<uint64_t>(file_size)) continue;
    s.raw_size = static_cast<uint32_t>(
        std::min<uint64_t>(s.raw_size, static_cast<uint64_t>(file_size) - s.raw_offset));
    if (s.raw_size != 0) pe.sections_.push_back(s);
  }

  // The tree may use everything from its root to the end of the section that holds it; the
  // directory's own size field is often rounded or wrong, the section's extent is not.
  for (const Section& s : pe.sections_) {
    if (resource_rva < s.virtual_address || resource_rva - s.virtual_address >= s.raw_size) continue;
    pe.resource_rva_ = resource_rva;
    pe.resource_offset_ = int64_t{s.raw_offset} + (resource_rva - s.virtual_address);
    pe.resource_size_ = s.raw_size - (resource_rva - s.virtual_address);
    break;
  }
  return pe;
}

std::optional<uint32_t> PeStringResources::FindEntry(uint32_t directory_offset, uint32_t id,
                                                     bool any_language) const {
  // Directory: characteristics(4) time(4) version(2+2) named entries(2) id entries(2), then
  // 8-byte entries, named ones first: name or id(4), data or subdirectory offset(4).
  if (directory_offset > resource_size_ || resource_size_ - directory_offset < 16) return std::nullopt;
  unsigned char header[16];
  if (!ReadExact(resource_offset_ + directory_offset, header, sizeof(header))) return std::nullopt;
  uint32_t named = Le16(header + 12);
  uint32_t total = std::min(named + Le16(header + 14), kMaxDirectoryEntries);
  total = std::min(total, (resource_size_ - directory_offset - 16) / 8);
  if (total == 0) return std::nullopt;
  std::vector<unsigned char> entries(total * 8);
  if (!ReadExact(resource_offset_ + directory_offset + 16, entries.data(), entries.size()))
    return std::nullopt;

  std::optional<uint32_t> neutral, us_english, first;
  for (uint32_t i = 0; i < total; ++i) {
    uint32_t name = Le32(entries.data() + i * 8);
    uint32_t target = Le32(entries.data() + i * 8 + 4);
    if (!any_language) {
      if (!(name & kHighBit) && name == id) return target;
      continue;
    }
    if (!first) first = target;
    if (name & kHighBit) continue;
    if (name == kLanguageNeutral && !neutral) neutral = target;
    if (name == kLanguageUsEnglish && !us_english) us_english = target;
  }
  if (neutral) return neutral;
  if (us_english) return us_english;
  return first;
}

std::optional<std::u16string> PeStringResources::String(uint32_t id) const {
  if (resource_size_ == 0) return std::nullopt;
  // Three levels: type -> name (the block) -> language. The first two must lead to
  // subdirectories and the third to a data entry; with the depth fixed no loop can form.
  std::optional<uint32_t> type = FindEntry(0, kRtString, false);
  if (!type || !(*type & kHighBit)) return std::nullopt;
  std::optional<uint32_t> block = FindEntry(*type & ~kHighBit, id / 16 + 1, false);
  if (!block || !(*block & kHighBit)) return std::nullopt;
  std::optional<uint32_t> language = FindEntry(*block & ~kHighBit, 0, true);
  if (!language || (*language & kHighBit)) return std::nullopt;

  // Data entry: RVA of the data(4) size(4) code page(4) reserved(4).
  if (*language > resource_size_ || resource_size_ - *language < 16) return std::nullopt;
  unsigned char data_entry[16];
  if (!ReadExact(resource_offset_ + *language, data_entry, sizeof(data_entry))) return std::nullopt;
  uint32_t size = std::min(Le32(data_entry + 4), kMaxStringBlock);
  std::optional<int64_t> offset = RvaToOffset(Le32(data_entry), size);
  if (!offset) return std::nullopt;
  std::vector<unsigned char> bytes(size);
  if (!ReadExact(*offset, bytes.data(), bytes.size())) return std::nullopt;

  // The block: 16 strings, each a 16-bit count of UTF-16LE code units followed by the units.
  size_t position = 0;
  for (uint32_t index = 0;; ++index) {
    if (bytes.size() - position < 2) return std::nullopt;
    size_t length = Le16(bytes.data() + position);
    position += 2;
    if (bytes.size() - position < length * 2) return std::nullopt;
    if (index == id % 16) {
      std::u16string text(length, u'\0');
      for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(Le16(bytes.data() + position + i * 2));
      return text;
    }
    position += length * 2;
  }
}

std::optional<std::u16string> ReadPeString(const File& file, uint32_t id) {
  int64_t size = file.Size();
  if (size < 0) return std::nullopt;
  auto pe = PeStringResources::Open(
      [&file](int64_t offset, void* buffer, size_t n) { return file.ReadAt(offset, buffer, n); }, size);
  if (!pe) return std::nullopt;
  return pe->String(id);
}

}  // namespace orvix::platform
