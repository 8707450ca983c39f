// The directory reader's run: what every archive type shares (the checks, the modes, the
// selection, the totals). The header steps of each format live with the format.
#include "engine/core/directory_reader.h"

#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/format_table.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "platform/file.h"

namespace orvix {

uint8_t Ratio(int64_t unpacked, int64_t packed) {
  if (unpacked <= 0 || packed >= unpacked) return 0;
  double ratio = static_cast<double>(unpacked - packed) * 100.0 / static_cast<double>(unpacked);
  return static_cast<uint8_t>(std::nearbyint(ratio));  // the default rounding: a half to the even side
}

// The reader as its families' list steps see it.
class ReaderListRun final : public TListRun {
 public:
  explicit ReaderListRun(TZezAV& reader) : r_(reader) {}

  const std::string& ArchiveFile() const override { return r_.ArchiveFile(); }
  TArcType ArcType() const override { return r_.ArcType(); }
  const ArchiveLocation& Location() const override { return r_.Location(); }
  const DetectorServices& Services() const override { return r_.DetectorServicesInUse(); }
  void SetArcType(TArcType type) override { r_.SetArcType(type); }
  void SetOffsetStart(int64_t offset) override { r_.SetOffsetStart(offset); }
  void SetHeaderTypeState(THeaderTypeState state) override { r_.SetHeaderTypeState(state); }
  void SetArchiveComment(std::string comment) override { r_.archive_comment_ = std::move(comment); }
  bool TranslateOemChar() const override { return r_.TranslateOemChar(); }
  bool ShowEmptyDirs() const override { return r_.ShowEmptyDirs(); }
  bool Cancelled() const override { return r_.Cancel(); }
  void Cancel() override { r_.SetCancel(true); }

  bool Selected(const std::string& name, TSelectionRule rule) override {
    return rule == TSelectionRule::kFull ? r_.selector_->Select(name) : r_.selector_->SelectSimple(name);
  }
  void HeaderRead(const std::string& name) override {
    if (r_.OnReadFile) r_.OnReadFile(r_, name);
  }
  TEntryInfo& Entry() override { return r_.entry_; }
  void ReportEntry(int64_t offset) override { r_.ReportEntry(offset); }
  void Error(const std::string& file, const std::string& extended, int code) override {
    r_.ReportError(file, extended, code);
  }

  bool AskWalkDamagedDirectory(THeaderTypeState found) override {
    if (!r_.OnCorruptZipHeader) {
      r_.ReportError(r_.ArchiveFile(), "OnCorruptZipHeader", kMsgRequiredEventNotAssigned);
      return true;
    }
    bool cancel = true;
    r_.OnCorruptZipHeader(r_, found, cancel);
    return !cancel;
  }
  bool AskLastDisk() override {
    if (!r_.OnGetZipLastDisk) {
      r_.ReportError(r_.ArchiveFile(), "OnGetZipLastDisk", kMsgRequiredEventNotAssigned);
      return false;
    }
    bool cancel = true;
    r_.OnGetZipLastDisk(r_, cancel);
    if (cancel) r_.SetCancel(true);
    return !cancel;
  }
  std::string RequestVolume(const std::string& proposed, int number) override {
    return r_.RequestVolume(proposed, number);
  }

 private:
  TZezAV& r_;
};

TZezAV::TZezAV(const TFormatTable& formats) : TZipCommon(formats) {
  SetZipCmntBufSize(32000);
  SetShowEmptyDirs(false);
  SetRecurseDirs(true);
}

bool TZezAV::Activate() {
  return RunInMode(Mode::kNormal, nullptr);
}

bool TZezAV::GetFileList(std::vector<std::string>& names) {
  names.clear();
  bool ok = RunInMode(Mode::kNameList, &names);
  if (!ok) names.clear();
  return ok;
}

bool TZezAV::FileInArchive(const std::string& name) {
  std::vector<std::string> saved = FileSpec();
  FileSpec() = {name};
  bool ok = RunInMode(Mode::kExists, nullptr);
  FileSpec() = std::move(saved);
  // True only when the run selected an entry.
  return ok && entry_count_ > 0;
}

bool TZezAV::RunInMode(Mode mode, std::vector<std::string>* names) {
  mode_ = mode;
  names_ = names;
  // Lookups fire none of the application's events: they are set aside for the run and put back
  // afterwards (swapping twice restores them).
  TNotifyEvent on_activate, on_deactivate, on_read_begin, on_read_end;
  TOnRead on_read;
  TOnTotals on_totals;
  auto swap_events = [&] {
    std::swap(on_activate, OnActivate);
    std::swap(on_deactivate, OnDeactivate);
    std::swap(on_read_begin, OnReadBegin);
    std::swap(on_read_end, OnReadEnd);
    std::swap(on_read, OnRead);
    std::swap(on_totals, OnTotals);
  };
  const int64_t saved_offset = OffsetStart();
  if (mode != Mode::kNormal) swap_events();
  bool ok = false;
  try {
    ok = Run([&] { ListArchive(); });
  } catch (const std::exception&) {
    ok = false;
  }
  if (mode != Mode::kNormal) {
    swap_events();
    SetOffsetStart(saved_offset);
  }
  mode_ = Mode::kNormal;
  names_ = nullptr;
  return ok;
}

void TZezAV::ListArchive() {
  total_unpacked_ = 0;
  total_packed_ = 0;
  entry_count_ = 0;
  archive_comment_.clear();
  ExcludeSpec().clear();

  const std::optional<platform::FileInfo> info =
      ArchiveFile().empty() ? std::nullopt : platform::StatPath(ArchiveFile());
  if (!info) RaiseError<E_RAISE>(ArchiveFile(), kMsgFileNotFound);
  if (mode_ == Mode::kNormal) RequireEvent(OnRead, "OnRead");

  // What detection found is reused unless the file changed size since (another program
  // rewrote it): then it is detected again.
  if (info->size != ArchiveSize()) DetectArcType();

  const TFormatRow* family = Formats().Family(ArcType());
  if (family && family->list) {
    selector_.emplace(FileSpec(), ExcludeSpec(), RecurseDirs());
    ReaderListRun run(*this);
    family->list(run);
  } else if (!InvalidArcTypes.Contains(ArcType())) {
    // A family whose headers cannot be listed yet.
    ReportError(ArchiveFile(), "", kMsgInvalidArchiveType);
  }

  if (OnTotals)
    OnTotals(*this, total_unpacked_, total_packed_, Ratio(total_unpacked_, total_packed_), entry_count_);
}

void TZezAV::ReportEntry(int64_t offset) {
  DoProgress(0);  // lets the application pump its events, so a Stop button can act
  if (Cancel()) return;
  ++entry_count_;
  if (!entry_.is_directory) {
    total_unpacked_ = AddToTotal(total_unpacked_, entry_.unpacked_size);
    total_packed_ = AddToTotal(total_packed_, entry_.packed_size);
  }
  if (mode_ == Mode::kNameList) {
    if (names_) names_->push_back(entry_.name);
    return;
  }
  if (mode_ == Mode::kExists || !OnRead) return;
  if (OnReadBegin) OnReadBegin(*this);
  OnRead(*this, offset, entry_count_);
  if (OnReadEnd) OnReadEnd(*this);
}

}  // namespace orvix
