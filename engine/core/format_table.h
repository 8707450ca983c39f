// The format table: one row per archive family, the only place where the engine and the
// application learn what a format is. A row names the archive types it serves and what the
// program may do with each, how its archives are recognised, how they are listed, how their
// methods and volumes are named, and the components that extract and write them. Each
// family's folder defines its row; engine/formats/format_list.cpp puts the rows together.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/arc_type.h"
#include "engine/core/detection_probes.h"
#include "engine/core/method_names.h"
#include "engine/core/volume_names.h"

namespace orvix {

class TListRun;
class TZipCommon;
class TFormatTable;

// What the application offers for an archive of a type (the enabling rules of its commands).
enum TArcTypeUse : uint16_t {
  kUseExtract = 1 << 0,
  kUseTest = 1 << 1,
  kUseWrite = 1 << 2,      // the type can be written (a new archive of it can be made)
  kUseAddDelete = 1 << 3,  // entries can be added to and deleted from an open archive of it
  kUseSfx = 1 << 4,        // a self-extractor can be made from it
  kUsePassword = 1 << 5,   // its entries can carry a password
  kUseComment = 1 << 6,    // it carries an archive comment
};

// How the application sets up the extractor of a type beyond naming it.
enum class TExtractorSetup : uint8_t {
  kPlain,
  kCopyCommentBuffer,        // the reader's comment buffer size
  kCopyCommentAndDirectory,  // the comment buffer size and where the directory lies
};

// One archive type of a family.
struct TArcTypeRow {
  TArcType type = atNA;
  uint16_t uses = 0;  // TArcTypeUse bits
  // The window's components for the type, by name; empty when the type has none.
  std::string_view extractor;
  std::string_view writer;
  TExtractorSetup setup = TExtractorSetup::kPlain;
  TVolumeNaming volumes;
  bool traditional_encryption = false;  // data passes the traditional cipher on read and write
  bool external_decoder = false;        // extracted by an outside library, not as a stream
  bool unix_mode_attributes = false;    // entries made on Unix carry a mode, shown as "drwxr-xr-x"
  bool entry_packed_sizes = true;       // false: entries carry no packed size of their own
  bool removable_volumes = false;       // volumes may lie on removable disks: a run first asks for the drive
  bool ascii_translation = false;       // extraction may turn text line ends (AsciiTranslation is kept)
  // Each entry's data carries a checksum that extraction compares (a test then proves the bytes,
  // not only that they decode). False: a test checks readability only.
  bool entry_checksums = false;
  // The endings a new archive of the type is named with, lowercase and space-separated (".tar"),
  // and those that ask for the whole archive to be compressed by gzip as well (".tgz .tar.gz").
  std::string_view new_names;
  std::string_view gzipped_names;
  // What the writer lets a person choose: a compression method (ZIP's Deflate, BZip2, ...), a
  // compression level; and whether an archive holds exactly one file (GZIP).
  bool method_choice = false;
  bool compression_levels = false;
  bool single_file = false;

  constexpr bool Uses(TArcTypeUse use) const { return (uses & use) != 0; }
};

// What a new archive's name asks for: the type to write, and whether the written archive is then
// compressed whole by gzip.
struct TNewArchiveKind {
  TArcType type = atZip;
  bool gzipped = false;

  bool operator==(const TNewArchiveKind&) const = default;
};

// What the engine can do with a family, as far as it is built.
struct TFormatCapabilities {
  bool list = false;
  bool extract = false;
  bool test = false;
  bool write = false;
  bool volumes = false;     // archives may span several files
  bool encryption = false;  // entries may be encrypted
};

// The list step: walks the archive's headers and reports each entry to the run.
using TListStep = void (*)(TListRun& run);
// The method column: a method number (and header facts) to its display name.
using TMethodNamer = std::string (*)(TArcType type, int method, const MethodNameFacts& facts);
// Components of the family, made for the table they will detect with; null until built.
using TComponentFactory = std::unique_ptr<TZipCommon> (*)(const TFormatTable& formats);

struct TFormatRow {
  std::string_view family;  // the folder's name: "zip", "lha", ...
  std::span<const TArcTypeRow> types;
  const TDetectionProbes* detection = nullptr;
  TListStep list = nullptr;
  TMethodNamer method_name = nullptr;
  bool volumes = false;
  bool encryption = false;
  TComponentFactory make_extractor = nullptr;
  TComponentFactory make_writer = nullptr;

  TFormatCapabilities Capabilities() const {
    return {list != nullptr, make_extractor != nullptr, make_extractor != nullptr, make_writer != nullptr,
            volumes,         encryption};
  }
};

// The rows together, with the lookups every caller needs and the probe lists merged in the
// order detection runs them.
class TFormatTable {
 public:
  explicit TFormatTable(std::vector<const TFormatRow*> rows);

  std::span<const TFormatRow* const> Rows() const { return rows_; }
  // The family that serves type, or null (the invalid types have none).
  const TFormatRow* Family(TArcType type) const { return family_[type]; }
  // The type's own row; a type no family serves gets an empty row (nothing allowed).
  const TArcTypeRow& Type(TArcType type) const;
  // The types that have the use.
  TArcTypeSet TypesWith(TArcTypeUse use) const;

  // The writable type a new archive's file name asks for, by the longest of the rows' endings it
  // ends in (letter case aside); nullopt when it ends in none that a built writer serves.
  std::optional<TNewArchiveKind> NewArchiveKind(std::string_view file_name) const;

  // The method name of an entry: "Unsupported" when the type's family names no such method.
  std::string MethodName(TArcType type, int method, const MethodNameFacts& facts = {}) const;

  // Detection probes of every family, each list in the order detection tries it.
  const std::vector<const TSignatureRow*>& Signatures() const { return signatures_; }
  const std::vector<const TStubProbe*>& StubProbes() const { return stub_probes_; }
  const std::vector<const TContentProbe*>& ContentProbes() const { return content_probes_; }
  const std::vector<TLeadingZeroProbe>& LeadingZeroProbes() const { return leading_zero_probes_; }
  const std::vector<TMarkerProbe>& Markers() const { return markers_; }
  const std::vector<TImageEndSkip>& ImageEndSkips() const { return image_end_skips_; }
  // Scan matchers by the byte they start with.
  std::span<const TScanMatcher* const> ScanMatchers(uint8_t first_byte) const { return scan_[first_byte]; }

 private:
  std::vector<const TFormatRow*> rows_;
  std::array<const TFormatRow*, kArcTypeCount> family_{};
  std::array<const TArcTypeRow*, kArcTypeCount> type_{};
  std::vector<const TSignatureRow*> signatures_;
  std::vector<const TStubProbe*> stub_probes_;
  std::vector<const TContentProbe*> content_probes_;
  std::vector<TLeadingZeroProbe> leading_zero_probes_;
  std::vector<TMarkerProbe> markers_;
  std::vector<TImageEndSkip> image_end_skips_;
  std::array<std::vector<const TScanMatcher*>, 256> scan_;
};

}  // namespace orvix
