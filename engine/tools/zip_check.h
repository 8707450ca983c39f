// TZipCheck: the archive test. It decodes every selected entry exactly as extraction would, with
// the extractor the format table names for the archive's type, but sends the bytes nowhere and
// only compares each entry's checksum. It owns no decoder: a type is testable as soon as its
// family's row has an extractor.
//
// The result counts what was selected, verified, failed and skipped, and the errors that concern
// the archive rather than one entry. Only a run where every selected entry was verified and
// nothing else happened has "no errors": a skipped entry, a refused password, a method we do not
// decode or a directory walk cut short all keep it from saying so.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component_base.h"

namespace orvix {
class TUnBase;
}

namespace orvix::tools {

struct TCheckProblem {
  std::string name;  // the entry, or the archive (or volume) for archive errors
  int code = 0;      // message code; 0 for a plain checksum mismatch reported through OnStatus
};

struct TCheckResult {
  int selected = 0;  // entries with data the masks selected (folders have none)
  int verified = 0;  // decoded to their size without error, checksum matched where stored
  int failed = 0;
  int skipped = 0;  // selected but never decoded: left out by the run, or not reached
  int archive_errors = 0;
  // The type stores a checksum per entry; without one, "verified" means readable only.
  bool checksums = false;
  bool testable = false;  // false: the type has no extractor, nothing was tested
  std::vector<TCheckProblem> problems;

  bool NoErrors() const {
    return testable && verified == selected && failed == 0 && skipped == 0 && archive_errors == 0;
  }
};

class TZipCheck : public TZipCommon {
 public:
  explicit TZipCheck(const TFormatTable& formats);

  // Whether archives of type can be tested with formats: its family has an extractor and the
  // type is one it extracts or tests.
  static bool Testable(const TFormatTable& formats, TArcType type);

  // The run over ArchiveFile (detected when it was set). Passwords learned on the way are kept
  // in Passwords() for the next run.
  TCheckResult Test();
  const TCheckResult& Result() const { return result_; }

 private:
  void TestBody(TUnBase& extractor);

  TCheckResult result_;
};

}  // namespace orvix::tools
