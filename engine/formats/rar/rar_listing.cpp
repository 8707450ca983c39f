#include "engine/formats/rar/rar_listing.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <span>

#include "engine/core/conversions.h"
#include "engine/core/crc.h"
#include "engine/core/directory_reader.h"
#include "engine/core/header_walk.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/core/volume_names.h"
#include "engine/formats/rar/rar_records.h"

namespace orvix::rar {
namespace {

constexpr uint8_t kHostUnix = 3;
constexpr uint64_t kMaxRar5Header = 2 * 1024 * 1024;
constexpr TVolumeNaming kNaming{.letter = 'q', .default_extension = "Rar", .part_names = true};

// What a file header says, in either version.
struct FileRecord {
  std::string name;  // internal form
  bool directory = false;
  bool split_before = false;
  bool split_after = false;
  bool encrypted = false;
  int64_t packed = 0;
  int64_t unpacked = 0;
  uint32_t crc = 0;
  TDateTime date;
  uint8_t host = 0;  // 3: Unix, as RAR 4 numbers hosts
  uint8_t unpack_version = 0;
  int method = 0;
  uint32_t attributes = 0;
  uint16_t flags = 0;  // the file header's own flags (RAR 4 block flags, RAR 5 file flags)
};

int64_t Clamp(uint64_t v) {
  return v > static_cast<uint64_t>(kLargestEntrySize) ? kLargestEntrySize : static_cast<int64_t>(v);
}

// The number the volume's file name stands for, as VolumeFileName counts: "set.part3.rar" is 2.
int VolumeIndex(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t part = name.rfind(".part");
  if (part != std::string::npos) {
    std::size_t i = part + 5, digits = 0;
    while (i + digits < name.size() && std::isdigit(static_cast<unsigned char>(name[i + digits]))) ++digits;
    if (digits > 0 && digits <= 4 && i + digits + 4 == name.size() && name[i + digits] == '.')
      return std::atoi(name.substr(i, digits).c_str()) - 1;
  }
  return VolumeOf(path, kNaming).number;
}

// The name of volume index (0 for the first) of a set named "name.partN.rar", with as many digits
// as the first volume's number has ("part0001" is followed by "part0002"); "" for other names.
std::string PartVolumeName(const std::string& first, int index) {
  const std::size_t slash = first.rfind('/');
  const std::size_t part = first.rfind(".part");
  if (part == std::string::npos || (slash != std::string::npos && part < slash)) return {};
  std::size_t digits = 0;
  while (part + 5 + digits < first.size() && std::isdigit(static_cast<unsigned char>(first[part + 5 + digits])))
    ++digits;
  if (digits == 0 || digits > 4 || first.compare(part + 5 + digits, std::string::npos, ".rar") != 0) return {};
  std::string number = std::to_string(index + 1);
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return first.substr(0, part + 5) + number + ".rar";
}

class RarWalk {
 public:
  explicit RarWalk(TListRun& run) : run_(run), first_(run.ArchiveFile()) {
    index_ = VolumeIndex(first_);
    letter_ = VolumeOf(first_, kNaming).letter;
  }

  void Run() {
    if (!file_.Open(first_)) {
      run_.Error(first_, "", kMsgErrorOpeningFile);
      return;
    }
    int64_t start = run_.Location().archive_start;
    if (start < 0) start = std::max<int64_t>(run_.Location().offset_start, 0);
    std::vector<uint8_t> marker = file_.ReadUpTo(start, kMarker5.size());
    version_ = MarkerAt(marker);
    if (version_ == RarVersion::kNone) {
      run_.Error(first_, "", kMsgBadFileHeader);
      return;
    }
    int64_t pos = 0;
    if (!ArchiveHeader(start, pos)) return;
    Walk(pos);
  }

 private:
  enum class Step { kNext, kEnd, kBroken };

  // The archive header after the marker at start; pos is set to the first block after it.
  bool ArchiveHeader(int64_t start, int64_t& pos) {
    if (version_ == RarVersion::kRar5) {
      pos = start + static_cast<int64_t>(kMarker5.size());
      return true;  // RAR 5's main header is an ordinary header of the walk.
    }
    pos = start + static_cast<int64_t>(kMarker4.size());
    std::vector<uint8_t> base;
    if (!file_.Read(pos, 7, base)) {
      run_.Error(file_.Path(), "", kMsgBadFileHeader);
      return false;
    }
    // Some writers put a file header right after the marker: the walk starts there.
    if (base[2] != 0x73) return true;
    if (Le16(&base[5]) < 13) {
      run_.Error(file_.Path(), "", kMsgBadFileHeader);
      return false;
    }
    if (Le16(&base[3]) & 0x0080) {
      // The headers themselves are encrypted: nothing can be listed without the password.
      run_.Error(file_.Path(), "", kMsgPasswordProtected);
      return false;
    }
    pos += Le16(&base[5]);
    return true;
  }

  void Walk(int64_t pos) {
    while (!run_.Cancelled()) {
      if (pos >= file_.Size()) break;
      FileRecord r;
      int64_t next = 0;
      bool is_file = false;
      const Step step = version_ == RarVersion::kRar5 ? Block5(pos, r, next, is_file) : Block4(pos, r, next, is_file);
      if (step == Step::kEnd) break;
      if (step == Step::kBroken || next <= pos || next > file_.Size()) {
        if (step == Step::kBroken && OnlyZerosFrom(file_, pos)) break;
        if (is_file && step != Step::kBroken) Entry(r, pos);
        ReportBrokenWalk(run_);
        return;
      }
      if (is_file) {
        Entry(r, pos);
        if (r.split_after && !r.directory) {
          if (!NextVolume(pos)) return;
          continue;
        }
      }
      pos = next;
    }
  }

  // Where data of the given size ends, or just past the file's end when it would end there.
  int64_t PastData(int64_t data_start, uint64_t size) const {
    if (size > static_cast<uint64_t>(file_.Size())) return file_.Size() + 1;
    return data_start + static_cast<int64_t>(size);
  }

  // One RAR 4 block at pos.
  Step Block4(int64_t pos, FileRecord& r, int64_t& next, bool& is_file) {
    std::vector<uint8_t> base;
    if (!file_.Read(pos, 7, base)) return Step::kBroken;
    const uint8_t type = base[2];
    const uint16_t flags = Le16(&base[3]);
    const uint16_t size = Le16(&base[5]);
    // The end-of-archive block, and an old comment block of size 0 that some writers end with.
    if (type == 0x7B || (type == 0x75 && size == 0)) return Step::kEnd;
    if (size < 7) return Step::kBroken;
    uint64_t data = 0;
    if (type != 0x75 && (flags & 0x8000)) {
      std::vector<uint8_t> add;
      if (size < 11 || !file_.Read(pos + 7, 4, add)) return Step::kBroken;
      data = Le32(add.data());
    }
    if (type != 0x74) {
      next = PastData(pos + size, data);
      return Step::kNext;
    }
    std::vector<uint8_t> h;
    if (size < 32 || !file_.Read(pos, size, h) || !Rar4HeaderCrcMatches(h)) return Step::kBroken;
    const std::size_t name_at = (flags & 0x100) ? 40 : 32;
    const uint16_t name_size = Le16(&h[26]);
    if (name_at + name_size > size) return Step::kBroken;
    uint64_t packed = Le32(&h[7]);
    uint64_t unpacked = Le32(&h[11]);
    if (flags & 0x100) {
      packed |= static_cast<uint64_t>(Le32(&h[32])) << 32;
      unpacked |= static_cast<uint64_t>(Le32(&h[36])) << 32;
    }
    r.host = h[15];
    r.crc = Le32(&h[16]);
    r.date = DosDateTimeToDateTime(Le32(&h[20]));
    r.unpack_version = h[24];
    r.method = h[25];
    r.attributes = Le32(&h[28]);
    r.flags = flags;
    r.split_before = flags & 0x01;
    r.split_after = flags & 0x02;
    r.encrypted = flags & 0x04;
    r.directory = (flags & 0xE0) == 0xE0;
    r.packed = Clamp(packed);
    r.unpacked = Clamp(unpacked);
    bool unicode = false;
    const std::string stored =
        Rar4FileName(std::span<const uint8_t>(h).subspan(name_at, name_size), flags & 0x200, unicode);
    TNameOrigin origin;
    if (unicode || r.host == kHostUnix) {
      origin.charset = TNameCharset::kUtf8;
    } else if (r.host == 0 || r.host == 2) {
      origin.charset = TNameCharset::kOem;
    }
    // RAR 1.5-4 keeps "\" as its folder separator whatever the host (archives made on Unix
    // store "dir\file" too).
    origin.dos_separators = true;
    r.name = StoredNameToInternal(stored, origin, !unicode && run_.TranslateOemChar());
    is_file = true;
    next = PastData(pos + size, packed);
    return Step::kNext;
  }

  // One RAR 5 header at pos.
  Step Block5(int64_t pos, FileRecord& r, int64_t& next, bool& is_file) {
    std::vector<uint8_t> head = file_.ReadUpTo(pos, 14);
    std::size_t at = 4;
    uint64_t header_size = 0;
    if (head.size() < 5 || !ReadVint(head, at, header_size) || header_size == 0 || header_size > kMaxRar5Header)
      return Step::kBroken;
    const std::size_t total = at + static_cast<std::size_t>(header_size);
    std::vector<uint8_t> h;
    if (!file_.Read(pos, total, h) || Crc32(h.data() + 4, total - 4) != Le32(h.data())) return Step::kBroken;
    const std::span<const uint8_t> all(h);
    uint64_t type = 0, flags = 0, extra = 0, data = 0;
    if (!ReadVint(all, at, type) || !ReadVint(all, at, flags)) return Step::kBroken;
    if ((flags & 0x01) && !ReadVint(all, at, extra)) return Step::kBroken;
    if ((flags & 0x02) && !ReadVint(all, at, data)) return Step::kBroken;
    if (extra > total - at) return Step::kBroken;
    next = PastData(pos + static_cast<int64_t>(total), data);
    switch (type) {
      case 4:
        run_.Error(file_.Path(), "", kMsgPasswordProtected);
        return Step::kEnd;
      case 5:
        return Step::kEnd;
      case 2:
        break;
      default:
        return Step::kNext;
    }
    // The file's fields, and the extra area at the header's end.
    const std::span<const uint8_t> fields = all.first(total - static_cast<std::size_t>(extra));
    uint64_t file_flags = 0, unpacked = 0, attributes = 0, info = 0, host = 0, name_size = 0;
    if (!ReadVint(fields, at, file_flags) || !ReadVint(fields, at, unpacked) || !ReadVint(fields, at, attributes))
      return Step::kBroken;
    uint32_t mtime = 0;
    if (file_flags & 0x02) {
      if (at + 4 > fields.size()) return Step::kBroken;
      mtime = Le32(&fields[at]);
      at += 4;
    }
    if (file_flags & 0x04) {
      if (at + 4 > fields.size()) return Step::kBroken;
      r.crc = Le32(&fields[at]);
      at += 4;
    }
    if (!ReadVint(fields, at, info) || !ReadVint(fields, at, host) || !ReadVint(fields, at, name_size) ||
        name_size > fields.size() - at)
      return Step::kBroken;
    const std::string stored(fields.begin() + static_cast<std::ptrdiff_t>(at),
                             fields.begin() + static_cast<std::ptrdiff_t>(at + name_size));
    const std::span<const uint8_t> extra_area = all.subspan(total - static_cast<std::size_t>(extra));
    r.encrypted = FindRecord(extra_area, 1).has_value();
    r.host = host == 1 ? kHostUnix : 2;
    r.flags = static_cast<uint16_t>(file_flags);
    r.directory = file_flags & 0x01;
    r.unpacked = (file_flags & 0x08) ? 0 : Clamp(unpacked);
    r.packed = Clamp(data);
    r.attributes = static_cast<uint32_t>(attributes);
    r.date = (file_flags & 0x02) ? UnixToDateTime(mtime) : TDateTime{};
    if (auto time = FindRecord(extra_area, 3)) r.date = TimeRecord(*time, r.date);
    r.method = '0' + static_cast<int>((info >> 7) & 7);
    r.unpack_version = static_cast<uint8_t>(50 + (info & 0x3F));
    r.split_before = flags & 0x08;
    r.split_after = flags & 0x10;
    r.name = StoredNameToInternal(stored, {TNameCharset::kUtf8, host == 0}, false);
    is_file = true;
    return Step::kNext;
  }

  // The data of the first record of the type in an extra area (1: encryption, 3: times).
  static std::optional<std::span<const uint8_t>> FindRecord(std::span<const uint8_t> extra, uint64_t wanted) {
    std::size_t at = 0;
    while (at < extra.size()) {
      uint64_t size = 0, type = 0;
      if (!ReadVint(extra, at, size) || size == 0 || size > extra.size() - at) return std::nullopt;
      const std::size_t end = at + static_cast<std::size_t>(size);
      if (!ReadVint(extra.first(end), at, type)) return std::nullopt;
      if (type == wanted) return extra.subspan(at, end - at);
      at = end;
    }
    return std::nullopt;
  }

  // The modification time of a time record: Unix seconds, or Windows 100 ns ticks since 1601.
  static TDateTime TimeRecord(std::span<const uint8_t> r, TDateTime fallback) {
    std::size_t at = 0;
    uint64_t flags = 0;
    if (!ReadVint(r, at, flags) || !(flags & 0x02)) return fallback;
    if (flags & 0x01) return at + 4 <= r.size() ? UnixToDateTime(Le32(&r[at])) : fallback;
    if (at + 8 > r.size()) return fallback;
    constexpr uint64_t kTicksTo1970 = 116444736000000000ULL;
    const uint64_t ticks = Le64(&r[at]);
    if (ticks < kTicksTo1970) return fallback;
    return UnixToDateTime(static_cast<int64_t>((ticks - kTicksTo1970) / 10000000));
  }

  // An entry found; reported when its last part is in hand.
  void Entry(const FileRecord& r, int64_t pos) {
    packed_ = (r.split_before && pending_) ? AddToTotal(packed_, r.packed) : r.packed;
    pending_ = r.split_after && !r.directory;
    if (pending_) return;
    std::string name = r.name;
    if (r.directory && (name.empty() || name.back() != '/')) name += '/';
    run_.HeaderRead(name);
    if (!run_.Selected(name, TSelectionRule::kFull) || (r.directory && !run_.ShowEmptyDirs())) return;
    TEntryInfo& e = run_.Entry();
    e = TEntryInfo{};
    e.name = name;
    e.is_directory = r.directory;
    e.date = r.date;
    e.unpacked_size = r.unpacked;
    e.packed_size = packed_;
    e.crc = r.crc;
    e.flags = r.flags;
    e.encrypted = r.encrypted;
    e.method = static_cast<uint16_t>(r.method);
    e.method_name = MethodText(r.method, r.directory);
    e.external_attr = r.attributes;
    e.version_made_by = static_cast<uint16_t>(r.host << 8 | r.unpack_version);
    e.ratio = Ratio(e.unpacked_size, e.packed_size);
    e.volume_name = file_.Path();
    run_.ReportEntry(pos);
  }

  // Opens the next volume of the set; pos becomes its first block after the archive header.
  bool NextVolume(int64_t& pos) {
    std::string proposed = PartVolumeName(first_, index_ + 1);
    if (proposed.empty()) proposed = VolumeFileName(first_, index_, kNaming, letter_);
    if (!OpenNextVolume(run_, file_, proposed, index_ + 1)) return false;
    ++index_;
    std::vector<uint8_t> marker = file_.ReadUpTo(0, kMarker5.size());
    if (MarkerAt(marker) != version_) {
      run_.Error(file_.Path(), "", kMsgBadFileHeader);
      return false;
    }
    return ArchiveHeader(0, pos);
  }

  TListRun& run_;
  TWalkFile file_;
  std::string first_;
  RarVersion version_ = RarVersion::kNone;
  int index_ = 0;
  char letter_ = 'q';
  bool pending_ = false;
  int64_t packed_ = 0;
};

}  // namespace

void ListRar(TListRun& run) {
  RarWalk(run).Run();
}

}  // namespace orvix::rar
