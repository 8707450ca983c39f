// TArc2Arc: converts an archive of any extractable type into a new archive of a writable type,
// through the format table's extractor and writer factories. The entries are extracted into a
// private folder, written into an archive built in a private folder beside the target, tested
// when asked, and only then put in place under the target's exact name. Until that last step
// the target is untouched, so a conversion that fails or is cancelled leaves it as it was.
//
// Nothing is dropped quietly: an entry that could not be extracted fails the conversion unless
// partial output is allowed, and the summary lists what was left out and what the target could
// not keep. An encrypted source needs an explicit choice: a password for a target format that
// carries one, or a confirmed cleartext target.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component_base.h"
#include "engine/core/format_table.h"
#include "engine/tools/zip_check.h"

namespace orvix::tools {

// How the target is made: a new archive in its place, or the source's entries added to the
// archive already there (which must be of the target's type).
enum TOutArcMethod : uint8_t { amCreateNew, amAddToArc };

struct TConvertSummary {
  bool committed = false;  // the target now holds the conversion
  std::string target;      // the name written, exactly as asked
  int error = 0;           // message code of the reason when nothing was committed
  int converted = 0;       // entries written into the target
  std::vector<TCheckProblem> skipped;     // entries left out, with the reason
  std::vector<std::string> not_carried;   // what the target format does not keep
  bool integrity_checked = false;
  TCheckResult integrity;
};

class TArc2Arc : public TZipCommon {
 public:
  explicit TArc2Arc(const TFormatTable& formats);

  // ---- Properties ----
  const std::string& NewArchive() const { return new_archive_; }
  void SetNewArchive(std::string path) { new_archive_ = std::move(path); }
  // The target's type; it must have a writer in the table.
  TArcType OutArcType() const { return out_arc_type_; }
  void SetOutArcType(TArcType type) { out_arc_type_ = type; }
  // Compresses the written archive once more with the GZIP family's writer (a TAR becomes a
  // .tar.gz); the name stays NewArchive as given.
  bool GzipStep() const { return gzip_step_; }
  void SetGzipStep(bool v) { gzip_step_ = v; }
  TOutArcMethod OutArcMethod() const { return out_arc_method_; }
  void SetOutArcMethod(TOutArcMethod v) { out_arc_method_ = v; }
  // Test the new archive before it replaces the target; a test with any error stops the commit.
  bool IntegrityCheck() const { return integrity_check_; }
  void SetIntegrityCheck(bool v) { integrity_check_ = v; }
  // Commit even when entries were left out (they are listed in the summary).
  bool AllowPartial() const { return allow_partial_; }
  void SetAllowPartial(bool v) { allow_partial_ = v; }
  // For an encrypted source: the password the target's entries get (the target's type must
  // carry passwords), or the caller's confirmation that a cleartext target is wanted.
  const std::optional<std::string>& TargetPassword() const { return target_password_; }
  void SetTargetPassword(std::string v) { target_password_ = std::move(v); }
  bool AllowCleartext() const { return allow_cleartext_; }
  void SetAllowCleartext(bool v) { allow_cleartext_ = v; }

  // Whether type can be a conversion target in formats.
  static bool Writable(const TFormatTable& formats, TArcType type);
  // The same for a new archive of that kind: a gzipped one needs the gzip writer too.
  static bool Writable(const TFormatTable& formats, TNewArchiveKind kind);
  // Whether archives of type can be converted from.
  static bool Extractable(const TFormatTable& formats, TArcType type);

  // The run. With amCreateNew and ConfirmOverwrites set (the default), an existing target is
  // replaced only when OnFileExists answers omOverwrite. With amAddToArc a copy of the existing
  // target gets the entries and replaces it once tested.
  TConvertSummary Convert();
  const TConvertSummary& Summary() const { return summary_; }

  TOnFileExists OnFileExists;

 private:
  struct Work;
  void ConvertBody(Work& work);
  bool ExtractPhase(Work& work);
  bool CompressPhase(Work& work);
  bool GzipPhase(Work& work);
  // Tests the archive built so far; count_entries: every extracted file must be one of its entries.
  bool IntegrityPhase(Work& work, bool count_entries);
  bool Fail(int code, const std::string& name = {}, const std::string& extended = {});

  std::string new_archive_;
  TArcType out_arc_type_ = atZip;
  bool gzip_step_ = false;
  TOutArcMethod out_arc_method_ = amCreateNew;
  bool integrity_check_ = true;
  bool allow_partial_ = false;
  std::optional<std::string> target_password_;
  bool allow_cleartext_ = false;
  TConvertSummary summary_;
};

}  // namespace orvix::tools
