// Small vocabulary of the disk scanner: sort orders, scan modes and DOS-style attribute sets.
// On Linux a file's DOS attributes are derived: read-only = no write permission for the owner,
// hidden = a name starting with ".", directory, and the archive bit on every regular file.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace orvix {

enum TSortOptions : uint8_t { soUnsort, soByName, soByType, soBySize, soByTime };
enum TfsScanOptions : uint8_t { soScanDir, soScanDrvs };

enum TFileAttr : uint8_t {
  fsZeroAttr,
  fsReadOnly,
  fsHidden,
  fsSysFile,
  fsVolumeID,
  fsDirectory,
  fsArchive,
  fsCompressed,
  fsEncrypted,
};

// A 16-bit set of TFileAttr; members above 15 are ignored.
class TFileAttrs {
 public:
  constexpr TFileAttrs() = default;
  constexpr TFileAttrs(std::initializer_list<TFileAttr> members) {
    for (TFileAttr a : members) Include(a);
  }
  constexpr bool Contains(TFileAttr a) const { return a < 16 && (bits_ >> a) & 1; }
  constexpr void Include(TFileAttr a) {
    if (a < 16) bits_ = static_cast<uint16_t>(bits_ | (1u << a));
  }
  constexpr void Exclude(TFileAttr a) {
    if (a < 16) bits_ = static_cast<uint16_t>(bits_ & ~(1u << a));
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint16_t Bits() const { return bits_; }
  constexpr bool operator==(const TFileAttrs&) const = default;

 private:
  uint16_t bits_ = 0;
};

inline constexpr TFileAttrs kDefaultScanAttributes{fsZeroAttr, fsReadOnly, fsArchive, fsCompressed,
                                                   fsEncrypted};

// DOS attribute bits as archives store them.
inline constexpr uint32_t kDosReadOnly = 0x01;
inline constexpr uint32_t kDosHidden = 0x02;
inline constexpr uint32_t kDosSysFile = 0x04;
inline constexpr uint32_t kDosVolumeID = 0x08;
inline constexpr uint32_t kDosDirectory = 0x10;
inline constexpr uint32_t kDosArchive = 0x20;
inline constexpr uint32_t kDosNormal = 0x80;
inline constexpr uint32_t kDosCompressed = 0x800;
inline constexpr uint32_t kDosNotContentIndexed = 0x2000;
inline constexpr uint32_t kDosEncrypted = 0x4000;

// A file passes when include lets it in and exclude does not keep it out. "Lets in" means any
// one of its attributes is wanted (attribute-less files through fsZeroAttr); the
// not-content-indexed bit always lets a file in.
constexpr bool AttributesWanted(uint32_t attrs, TFileAttrs set, bool not_indexed_rule) {
  if (not_indexed_rule && (attrs & kDosNotContentIndexed)) return true;
  if (set.Contains(fsEncrypted) && (attrs & kDosEncrypted)) return true;
  return (set.Contains(fsArchive) && (attrs & kDosArchive)) ||
         (set.Contains(fsZeroAttr) && (attrs == 0 || attrs == kDosNormal)) ||
         (set.Contains(fsDirectory) && (attrs & kDosDirectory)) ||
         (set.Contains(fsReadOnly) && (attrs & kDosReadOnly)) ||
         (set.Contains(fsHidden) && (attrs & kDosHidden)) ||
         (set.Contains(fsSysFile) && (attrs & kDosSysFile)) ||
         (set.Contains(fsCompressed) && (attrs & kDosCompressed));
}

constexpr bool PassesAttributeFilter(uint32_t attrs, TFileAttrs include, TFileAttrs exclude) {
  return AttributesWanted(attrs, include, true) && !AttributesWanted(attrs, exclude, false);
}

}  // namespace orvix
