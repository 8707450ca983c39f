// Builds small PE images with a string-resource tree, for the resource reader's tests and the
// fuzz seeds. Layout as in Microsoft's PE/COFF description.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvix::platform::testing {

struct StringTable {
  uint32_t block_id;  // string id / 16 + 1
  uint16_t language;
  std::array<std::u16string, 16> strings;
};

struct PeImage {
  std::string bytes;
  uint32_t resource_offset = 0;        // file offset of the root resource directory
  uint32_t string_type_entry = 0;      // file offset of the root entry for RT_STRING
  std::vector<uint32_t> data_entries;  // file offsets of the data entries, in block order
};

class ByteWriter {
 public:
  size_t Size() const { return bytes_.size(); }
  void U8(uint8_t v) { bytes_ += static_cast<char>(v); }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Bytes(const std::string& s) { bytes_ += s; }
  void PadTo(size_t size, char fill = '\0') {
    if (bytes_.size() < size) bytes_.append(size - bytes_.size(), fill);
  }
  void Patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string& Data() { return bytes_; }

 private:
  std::string bytes_;
};

// Resource directory header: characteristics(4) time(4) version(2+2) named(2) ids(2).
inline void DirectoryHeader(ByteWriter& w, uint16_t named, uint16_t ids) {
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U16(named);
  w.U16(ids);
}

// The .rsrc section as it sits at section_rva: a named type "NAMED" and an empty RT_ICON (3)
// ahead of RT_STRING (6), so the reader has to skip entries on its way.
inline std::string BuildResourceSection(const std::vector<StringTable>& tables, uint32_t section_rva,
                                        uint32_t* string_type_entry, std::vector<uint32_t>* entry_offsets) {
  std::map<uint32_t, std::vector<const StringTable*>> blocks;
  for (const StringTable& t : tables) blocks[t.block_id].push_back(&t);

  ByteWriter w;
  DirectoryHeader(w, 1, 2);
  size_t root_entries = w.Size();
  for (int i = 0; i < 3; ++i) w.U32(0), w.U32(0);
  size_t icon_dir = w.Size();
  DirectoryHeader(w, 0, 0);
  size_t string_dir = w.Size();
  DirectoryHeader(w, 0, static_cast<uint16_t>(blocks.size()));
  size_t block_entries = w.Size();
  for (size_t i = 0; i < blocks.size(); ++i) w.U32(0), w.U32(0);

  w.Patch32(root_entries + 0, 0x80000000u);  // name offset patched below
  w.Patch32(root_entries + 4, 0x80000000u | static_cast<uint32_t>(icon_dir));
  w.Patch32(root_entries + 8, 3);
  w.Patch32(root_entries + 12, 0x80000000u | static_cast<uint32_t>(icon_dir));
  w.Patch32(root_entries + 16, 6);
  w.Patch32(root_entries + 20, 0x80000000u | static_cast<uint32_t>(string_dir));
  *string_type_entry = static_cast<uint32_t>(root_entries + 16);

  std::vector<std::pair<size_t, const StringTable*>> data_entries;  // where to patch, what
  size_t index = 0;
  for (const auto& [block_id, languages] : blocks) {
    size_t language_dir = w.Size();
    w.Patch32(block_entries + index * 8, block_id);
    w.Patch32(block_entries + index * 8 + 4, 0x80000000u | static_cast<uint32_t>(language_dir));
    ++index;
    DirectoryHeader(w, 0, static_cast<uint16_t>(languages.size()));
    size_t language_entries = w.Size();
    for (size_t i = 0; i < languages.size(); ++i) w.U32(0), w.U32(0);
    for (size_t i = 0; i < languages.size(); ++i) {
      w.Patch32(language_entries + i * 8, languages[i]->language);
      w.Patch32(language_entries + i * 8 + 4, static_cast<uint32_t>(w.Size()));
      data_entries.emplace_back(w.Size(), languages[i]);
      for (int j = 0; j < 4; ++j) w.U32(0);  // data RVA, size, code page, reserved
    }
  }
  w.Patch32(root_entries, 0x80000000u | static_cast<uint32_t>(w.Size()));
  w.U16(5);
  for (char16_t c : std::u16string(u"NAMED")) w.U16(c);

  for (const auto& [entry, table] : data_entries) {
    w.PadTo((w.Size() + 3) & ~size_t{3});
    size_t start = w.Size();
    for (const std::u16string& s : table->strings) {
      w.U16(static_cast<uint16_t>(s.size()));
      for (char16_t c : s) w.U16(c);
    }
    w.Patch32(entry, section_rva + static_cast<uint32_t>(start));
    w.Patch32(entry + 4, static_cast<uint32_t>(w.Size() - start));
    entry_offsets->push_back(static_cast<uint32_t>(entry));
  }
  return w.Data();
}

// MZ header, PE header, a .text and an .rsrc section.
inline PeImage BuildPeImage(const std::vector<StringTable>& tables, bool pe32plus,
                            bool with_resources = true) {
  constexpr uint32_t kPeOffset = 0x40, kTextRva = 0x1000, kResourceRva = 0x2000;
  constexpr uint32_t kTextRaw = 0x200, kResourceRaw = 0x400;
  uint32_t string_type_entry = 0;
  std::vector<uint32_t> entries;
  std::string resources = BuildResourceSection(tables, kResourceRva, &string_type_entry, &entries);
  for (uint32_t& entry : entries) entry += kResourceRaw;
  uint32_t resource_raw_size = (static_cast<uint32_t>(resources.size()) + 0x1FF) & ~0x1FFu;

  ByteWriter w;
  w.Bytes("MZ");
  w.PadTo(0x3C);
  w.U32(kPeOffset);
  w.Bytes(std::string("PE\0\0", 4));
  w.U16(pe32plus ? 0x8664 : 0x14C);  // machine
  w.U16(2);                          // sections
  w.U32(0);                          // time stamp
  w.U32(0);                          // symbol table
  w.U32(0);                          // symbols
  uint16_t optional_size = pe32plus ? 240 : 224;
  w.U16(optional_size);
  w.U16(0x0102);  // executable image, 32-bit machine
  size_t optional = w.Size();
  w.U16(pe32plus ? 0x20B : 0x10B);
  uint32_t directories = pe32plus ? 112 : 96;
  w.PadTo(optional + directories - 4);
  w.U32(16);  // number of data directories
  for (uint32_t i = 0; i < 16; ++i) {
    bool resource = i == 2 && with_resources;
    w.U32(resource ? kResourceRva : 0);
    w.U32(resource ? static_cast<uint32_t>(resources.size()) : 0);
  }
  w.PadTo(optional + optional_size);
  auto section = [&](const char* name, uint32_t rva, uint32_t virtual_size, uint32_t raw_size, uint32_t raw) {
    std::string n(name);
    n.resize(8, '\0');
    w.Bytes(n);
    w.U32(virtual_size);
    w.U32(rva);
    w.U32(raw_size);
    w.U32(raw);
    w.PadTo(w.Size() + 16);  // relocations, line numbers, characteristics
  };
  section(".text", kTextRva, 0x10, 0x200, kTextRaw);
  section(".rsrc", kResourceRva, static_cast<uint32_t>(resources.size()), resource_raw_size, kResourceRaw);
  w.PadTo(kTextRaw);
  w.U8(0xC3);  // ret
  w.PadTo(kResourceRaw, '\0');
  w.Bytes(resources);
  w.PadTo(kResourceRaw + resource_raw_size);
  return PeImage{w.Data(), kResourceRaw, kResourceRaw + string_type_entry, entries};
}

// Strings "1".."7" as a resource-probed self-extractor carries offsets, in block 1, neutral.
inline StringTable OffsetTable(uint16_t language = 0) {
  StringTable t{1, language, {}};
  const char16_t* values[] = {u"", u"7616", u"12", u"", u"abc", u"99999", u"0", u"1"};
  for (int i = 0; i < 8; ++i) t.strings[i] = values[i];
  return t;
}

}  // namespace orvix::platform::testing
