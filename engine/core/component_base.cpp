#include "engine/core/component_base.h"

#include <algorithm>
#include <cerrno>

#include "engine/core/conversions.h"
#include "engine/core/messages.h"
#include "platform/file.h"
#include "platform/temp_files.h"

namespace orvix {

namespace {

bool IsFolder(const std::string& path) {
  auto info = platform::StatPath(path);
  return info && info->is_directory;
}

std::string WithTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

// Pauses the timer while an error handler runs, also when the handler throws.
class TimerPause {
 public:
  explicit TimerPause(TEngineTimer& timer) : timer_(timer) { timer_.Pause(); }
  ~TimerPause() { timer_.Resume(); }
  TimerPause(const TimerPause&) = delete;
  TimerPause& operator=(const TimerPause&) = delete;

 private:
  TEngineTimer& timer_;
};

}  // namespace

TZipCommon::TZipCommon(const TFormatTable& formats) : TRegisterZezAV(formats) {}

void TZipCommon::SetZipCmntBufSize(int v) {
  zip_cmnt_buf_size_ = std::clamp(v, 2000, 32767);
}

void TZipCommon::SetCancel(bool v) {
  bool was_set = cancel_;
  cancel_ = v;
  if (v && !was_set) ReportError(ArchiveFile(), {}, kMsgUserCanceled);
}

std::string TZipCommon::TempDir() const {
  if (!temp_dir_.empty() && IsFolder(temp_dir_)) return temp_dir_;
  return WithTrailingSlash(platform::SystemTempDir());
}

void TZipCommon::SetTempDir(const std::string& dir) {
  // An empty value keeps meaning "the system's temporary folder"; turning it into "/" would
  // put temporary archives in the root folder.
  if (dir.empty()) {
    temp_dir_.clear();
    return;
  }
  std::string folder = WithTrailingSlash(platform::AbsolutePath(dir));
  if (!IsFolder(folder)) {
    std::string question = folder + "\r\r" + std::string(MessageText(kMsgDirectoryDoesNotExist));
    bool create = confirm_hook_ && confirm_hook_(question);
    if (!create || !platform::CreateDirPath(folder)) folder.clear();
  }
  temp_dir_ = folder;
}

std::string TZipCommon::RequestVolume(std::string name, int number) {
  constexpr int kMaxVolumes = 999;
  if (number > kMaxVolumes) {
    ReportError(ArchiveFile(), "", kMsgMaximumVolumes, std::to_string(number));
    return {};
  }
  if (name.empty()) {
    ReportError(ArchiveFile(), "", kMsgInvalidFileName);
    return {};
  }
  if (!OnNextVolume) {
    ReportError(ArchiveFile(), "OnNextVolume", kMsgRequiredEventNotAssigned);
    return {};
  }
  if (name.find('/') == std::string::npos) name = platform::AbsolutePath(name);
  while (true) {
    bool cancel = true;
    OnNextVolume(*this, name, std::to_string(number), platform::StatPath(name).has_value(), cancel);
    if (cancel) return {};
    if (auto info = platform::StatPath(name); info && info->is_regular) break;
  }
  SetVolumeNumber(VolumeNumber() + 1);
  return name;
}

std::string TZipCommon::MakeTempFileName(const std::string& dir) const {
  return platform::MakeTempFileName(dir, "dor");
}

void TZipCommon::ReportError(const std::string& file_name, const std::string& extended_msg, int code,
                             const std::string& volume_id) {
  if (!OnError) return;
  TimerPause pause(timer_);
  OnError(*this, file_name, extended_msg, volume_id, cancel_ ? kMsgUserCanceled : code);
}

void TZipCommon::CheckWrite(const std::string& file_name, int64_t requested, int64_t written, int error) {
  if (error == ENOSPC || error == EDQUOT) {
    counters_.processed = 0;
    RaiseError<EWriteError>(file_name, kMsgDiskFull);
  }
  if (written < requested) {
    counters_.processed = std::max(0, counters_.processed - 1);
    RaiseError<E_RAISE>(file_name, kMsgWriteError);
  }
}

bool TZipCommon::QueryArchiveDrive(bool probe_write_protection, bool report_errors) {
  return QueryDrive(ArchiveFile(), probe_write_protection, report_errors);
}

bool TZipCommon::QueryDrive(const std::string& path, bool probe_write_protection, bool report_errors) {
  // Abort is preset to True: closing the question must not loop back to the drive.
  auto ask = [this](const TOnDiskError& event) -> std::function<bool()> {
    if (!event) return {};
    return [this, &event] {
      bool abort = true;
      event(*this, abort);
      return abort;
    };
  };
  TDiskQueryHooks hooks;
  hooks.abort_no_medium = ask(OnDiskInDrvErr);
  hooks.abort_write_protected = ask(OnDiskWriteProtectErr);
  hooks.retry_unreadable = retry_hook_;
  hooks.report = [this, &path](int code) { ReportError(path, {}, code); };
  return disk_manager_.Query(path, probe_write_protection, report_errors, hooks);
}

void TZipCommon::BeginRun() {
  cancel_ = false;
  counters_ = TRunCounters{};
  if (OnActivate) OnActivate(*this);
  if (OnElapsedTime) timer_.Start();
}

void TZipCommon::EndRun() {
  if (OnDeactivate) OnDeactivate(*this);
  if (timer_.Running()) {
    float seconds = timer_.Stop();
    if (OnElapsedTime) OnElapsedTime(*this, seconds);
  }
}

void TZipCommon::BeginEntryProgress(int64_t entry_bytes) {
  counters_.entry_bytes_done = 0;
  counters_.entry_bytes_total = entry_bytes;
}

void TZipCommon::DoProgress(int64_t bytes) {
  counters_.entry_bytes_done += bytes;
  counters_.run_bytes_done += bytes;
  if (progress_hook_) progress_hook_();
  if (OnProgress) {
    OnProgress(*this, Percent(counters_.entry_bytes_done, counters_.entry_bytes_total),
               Percent(counters_.run_bytes_done, counters_.run_bytes_total));
  }
}

}  // namespace orvix
