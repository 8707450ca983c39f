#include "engine/formats/rar/rar_prewalk.h"

#include "engine/core/extractor_base.h"
#include "engine/core/list_run.h"
#include "engine/core/mask.h"
#include "engine/core/messages.h"
#include "engine/formats/rar/rar_listing.h"

namespace orvix::rar {
namespace {

// The list step's view of the extractor: every entry is wanted, in the order of the headers,
// so that libarchive's headers can be matched to them one by one.
class PreWalkRun final : public TListRun {
 public:
  PreWalkRun(TUnBase& x, RarPreWalk& out) : x_(x), out_(out) { out_.volumes.push_back(x.ArchiveFile()); }

  const std::string& ArchiveFile() const override { return x_.ArchiveFile(); }
  TArcType ArcType() const override { return x_.ArcType(); }
  const ArchiveLocation& Location() const override { return x_.Location(); }
  const DetectorServices& Services() const override { return x_.DetectorServicesInUse(); }
  void SetArcType(TArcType) override {}
  void SetOffsetStart(int64_t) override {}
  void SetHeaderTypeState(THeaderTypeState) override {}

  bool TranslateOemChar() const override { return x_.TranslateOemChar(); }
  bool ShowEmptyDirs() const override { return true; }
  bool Cancelled() const override { return cancelled_ || x_.Cancel(); }
  void Cancel() override {
    cancelled_ = true;
    out_.complete = false;
  }

  bool Selected(const std::string&, TSelectionRule) override { return true; }
  void HeaderRead(const std::string&) override {}
  TEntryInfo& Entry() override { return entry_; }
  void ReportEntry(int64_t) override { out_.entries.push_back(entry_); }
  void Error(const std::string& file, const std::string& extended, int code) override {
    if (code == kMsgPasswordProtected) out_.encrypted_headers = true;
    out_.complete = false;
    x_.ReportError(file, extended, code);
  }

  bool AskWalkDamagedDirectory(THeaderTypeState) override { return true; }
  bool AskLastDisk() override { return false; }
  std::string RequestVolume(const std::string& proposed, int number) override {
    std::string got = x_.RequestVolume(proposed, number);
    if (!got.empty()) out_.volumes.push_back(got);
    return got;
  }

 private:
  TUnBase& x_;
  RarPreWalk& out_;
  TEntryInfo entry_;
  bool cancelled_ = false;
};

}  // namespace

RarPreWalk PreWalkRar(TUnBase& extractor) {
  RarPreWalk out;
  PreWalkRun run(extractor, out);
  ListRar(run);
  return out;
}

}  // namespace orvix::rar
