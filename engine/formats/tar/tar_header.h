// Reading TAR members header by header: the one reader the listing, the extractor and the
// writer's update share. It understands the POSIX ustar layout (prefix + "/" + name), GNU long
// names and link names ('L', 'K'), pax extended headers ('x' for the next member, 'g' for all
// that follow: path, linkpath, size, mtime, the GNU.sparse keys), GNU sparse files (old 'S'
// headers with their extension blocks, pax sparse formats 0.0, 0.1 and 1.0) and base-256
// numbers. 'x', 'g', 'L', 'K', 'V' and Solaris 'X' and 'A' headers are metadata, never members: they belong to the
// member that follows them (TarMember::group).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvix {
class RandomAccessSource;
}

namespace orvix::tar {

inline constexpr std::size_t kTarBlock = 512;

// An octal field: leading blanks, then its digits '0'..'7' up to the first other byte; or, when
// the first byte has its high bit set, a big-endian base-256 number. False when it overflows.
bool ParseNumber(std::span<const uint8_t> field, uint64_t& value);

// Whether the checksum field matches the sum of the block's bytes, the field counted as blanks.
// signed_too also takes the sum of the bytes as signed characters (some old writers made that):
// the walk does, detection does not (binary data matches that sum too often).
bool ChecksumMatches(std::span<const uint8_t> block, bool signed_too);

// One stretch of a sparse file's data: where it lies in the file, and how long it is. The
// stretches are stored one after the other in the member's data; the holes between them read
// as zeros.
struct SparseExtent {
  uint64_t offset = 0;
  uint64_t size = 0;
};

struct TarMember {
  std::string name;  // as stored: UTF-8 by convention, "/" separators
  std::string link;  // the link target of '1' and '2' members
  char type = '0';   // the type flag ('\0' read as '0')
  uint64_t size = 0;         // the member's data in the archive
  uint64_t unpacked = 0;     // the file's size (differs for sparse files)
  int64_t mtime = 0;         // seconds since 1970 (UTC)
  uint32_t mode = 0;
  uint32_t checksum = 0;     // the header's stored checksum
  int64_t group = 0;         // position of the first metadata header in front of it (or its own)
  int64_t header = 0;        // position of the member's own header (after its metadata headers)
  int64_t data = 0;          // position of its data (for pax sparse 1.0, after the map)
  int64_t end = 0;           // where the next group starts, after the data and its padding
  bool sparse = false;       // data holds only the extents; the file is `unpacked` bytes long
  std::vector<SparseExtent> extents;
};

enum class TarStep : uint8_t {
  kMember,  // a member was read
  kEnd,     // a zero block or the end of the file
  kBroken,  // a damaged header, or metadata or data running past the end of the file
};

class TarReader {
 public:
  TarReader(const RandomAccessSource& source, int64_t start) : source_(source), pos_(start) {}

  // The next member. After kEnd or kBroken, Position() is where the walk stopped.
  TarStep Next(TarMember& m);
  int64_t Position() const { return pos_; }

 private:
  bool Block(int64_t pos, uint8_t* out) const;
  // The old GNU sparse map: four extents in the header at 386, 21 in each extension block.
  bool OldSparseMap(const uint8_t* header, int64_t& data, std::vector<SparseExtent>& extents) const;
  // The pax 1.0 sparse map at the start of the data: decimal lines (count, then offset and
  // size pairs), padded to a block. Returns the map's length in bytes, or -1.
  int64_t DataSparseMap(int64_t data, uint64_t size, std::vector<SparseExtent>& extents) const;
  // The data of a metadata header (bounded), read at pos.
  bool Payload(int64_t pos, uint64_t size, std::string& out) const;
  void ApplyPax(const std::string& records, bool global);
  struct Overrides;
  static void ApplySparseKey(Overrides& o, const std::string& key, const std::string& value);

  const RandomAccessSource& source_;
  int64_t pos_;
  // Overrides for the next member (GNU long names, pax 'x') and for all members (pax 'g').
  struct Overrides {
    std::string path, linkpath;
    bool has_size = false, has_mtime = false;
    uint64_t size = 0;
    int64_t mtime = 0;
    // GNU.sparse.*: the real name and size, and the map of formats 0.0 and 0.1 (1.0 keeps it
    // in the data).
    std::string sparse_name;
    bool has_real_size = false, sparse = false, map_in_data = false;
    uint64_t real_size = 0;
    std::vector<SparseExtent> extents;
  };
  Overrides next_, global_;
  std::string long_name_, long_link_;
};

}  // namespace orvix::tar
