// Numbered string resources (RT_STRING) of a PE executable, read from its bytes without loading
// or running it. Layout as in Microsoft's PE/COFF description: MZ header -> PE header ->
// optional header (PE32 or PE32+) -> resource data directory -> resource tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace orvix::platform {

// Reads up to size bytes at offset; returns the bytes read or -1. Short reads are retried.
using ReadAtFn = std::function<int64_t(int64_t offset, void* buffer, size_t size)>;

// Every offset and size in the file is checked against file_size before it is read, the tree is
// walked to its fixed depth of three, and no read exceeds a fixed cap, so hostile files cost a
// bounded amount of work and memory.
class PeStringResources {
 public:
  // nullopt when the bytes are not a PE image (no "MZ", no "PE\0\0", unknown optional header).
  // read is kept and called again by String(), so whatever it reads from must outlive the object.
  // An image without resources opens and has no strings.
  static std::optional<PeStringResources> Open(ReadAtFn read, int64_t file_size);

  // String id: block id / 16 + 1, entry id % 16; language neutral first, then US English
  // (0x409), then the first the block has. nullopt when the image has no such block or the
  // block is damaged; an empty string when the block has the entry empty.
  std::optional<std::u16string> String(uint32_t id) const;

  bool HasResources() const { return resource_size_ != 0; }

 private:
  struct Section {
    uint32_t virtual_address;
    uint32_t raw_size;  // already cut to what the file holds
    uint32_t raw_offset;
  };

  PeStringResources(ReadAtFn read, int64_t file_size) : read_(std::move(read)), file_size_(file_size) {}

  bool ReadExact(int64_t offset, void* buffer, size_t size) const;
  // File offset of size bytes at rva, when one section holds all of them in the file.
  std::optional<int64_t> RvaToOffset(uint32_t rva, uint32_t size) const;
  // Offset (from the start of the resource tree) of the entry for id in the directory at
  // directory_offset; with any_language, the language rule above picks the entry.
  std::optional<uint32_t> FindEntry(uint32_t directory_offset, uint32_t id, bool any_language) const;

  ReadAtFn read_;
  int64_t file_size_ = 0;
  std::vector<Section> sections_;
  int64_t resource_offset_ = 0;  // file offset of the root directory
  uint32_t resource_rva_ = 0;
  uint32_t resource_size_ = 0;  // bytes of the tree the file holds from the root on
};

// The string resource id of the executable open as file.
std::optional<std::u16string> ReadPeString(const File& file, uint32_t id);

}  // namespace orvix::platform
