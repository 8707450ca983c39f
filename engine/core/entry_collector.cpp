#include "engine/core/entry_collector.h"

#include "engine/core/extractor_base.h"
#include "engine/core/messages.h"

namespace orvix {
namespace {

class CollectingRun final : public TListRun {
 public:
  CollectingRun(TUnBase& x, TCollectedWalk& out) : x_(x), out_(out) { out_.volumes.push_back(x.ArchiveFile()); }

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

  // Every entry is wanted: the extractor applies its own selection.
  bool Selected(const std::string&, TSelectionRule) override { return true; }
  void HeaderRead(const std::string&) override {}
  TEntryInfo& Entry() override { return entry_; }
  void ReportEntry(int64_t offset) override { out_.entries.push_back({entry_, offset}); }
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
  TCollectedWalk& out_;
  TEntryInfo entry_;
  bool cancelled_ = false;
};

}  // namespace

TCollectedWalk CollectEntries(TUnBase& extractor, void (*step)(TListRun& run)) {
  TCollectedWalk out;
  CollectingRun run(extractor, out);
  step(run);
  return out;
}

}  // namespace orvix
