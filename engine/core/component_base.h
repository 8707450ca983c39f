// What every reader, extractor and writer shares: options with their defaults, the name lists,
// the events, the error model, run bracketing, progress and the temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/date_time.h"
#include "engine/core/disk_manager.h"
#include "engine/core/engine_timer.h"
#include "engine/core/errors.h"
#include "engine/core/events.h"
#include "engine/core/file_scan_types.h"
#include "engine/core/format_table.h"
#include "engine/core/options.h"
#include "engine/core/detected_archive.h"

namespace orvix {

// A Yes/No question the engine itself must ask (create a missing folder). The application
// installs the hook; without one the answer is No.
using TConfirmQuestion = std::function<bool(const std::string& message)>;

// The application's message pump, called on the progress path so a Stop button can set Cancel.
using TProgressHook = std::function<void()>;

// Counters of the run in hand; cleared when a run begins.
struct TRunCounters {
  int processed = 0;             // entries done
  int64_t entry_bytes_done = 0;  // of the current entry
  int64_t entry_bytes_total = 0;
  int64_t run_bytes_done = 0;  // of the whole run
  int64_t run_bytes_total = 0;
  TDateTime newest_date;    // for daMaxFileDate
  std::string entry_name;   // the current entry's stored name
  std::string output_path;  // where the current entry goes
};

class TZipCommon : public TRegisterZezAV {
 public:
  explicit TZipCommon(const TFormatTable& formats);

  // ---- Published properties (defaults as the constructors set them) ----
  bool TranslateOemChar() const { return translate_oem_char_; }
  void SetTranslateOemChar(bool v) { translate_oem_char_ = v; }
  std::vector<std::string>& FileSpec() { return file_spec_; }
  const std::vector<std::string>& FileSpec() const { return file_spec_; }
  void SetFileSpec(std::vector<std::string> v) { file_spec_ = std::move(v); }
  std::vector<std::string>& ExcludeSpec() { return exclude_spec_; }
  const std::vector<std::string>& ExcludeSpec() const { return exclude_spec_; }
  void SetExcludeSpec(std::vector<std::string> v) { exclude_spec_ = std::move(v); }
  TFileAttrs Attributes() const { return attributes_; }
  void SetAttributes(TFileAttrs v) { attributes_ = v; }
  TFileAttrs AttributesEx() const { return attributes_ex_; }
  void SetAttributesEx(TFileAttrs v) { attributes_ex_ = v; }
  bool RecurseDirs() const { return recurse_dirs_; }
  void SetRecurseDirs(bool v) { recurse_dirs_ = v; }
  bool IncludeHiddenDirs() const { return include_hidden_dirs_; }
  void SetIncludeHiddenDirs(bool v) { include_hidden_dirs_ = v; }
  TDateAttribute DateAttribute() const { return date_attribute_; }
  void SetDateAttribute(TDateAttribute v) { date_attribute_ = v; }
  TDeleteOptions DeleteOptions() const { return delete_options_; }
  void SetDeleteOptions(TDeleteOptions v) { delete_options_ = v; }
  TStoredDirNames StoredDirNames() const { return stored_dir_names_; }
  void SetStoredDirNames(TStoredDirNames v) { stored_dir_names_ = v; }
  bool StoreEmptySubDirs() const { return store_empty_sub_dirs_; }
  void SetStoreEmptySubDirs(bool v) { store_empty_sub_dirs_ = v; }
  std::vector<std::string>& StoreFilesOfType() { return store_files_of_type_; }
  const std::vector<std::string>& StoreFilesOfType() const { return store_files_of_type_; }
  void SetStoreFilesOfType(std::vector<std::string> v) { store_files_of_type_ = std::move(v); }
  TSwitch Switch() const { return switch_; }
  void SetSwitch(TSwitch v) { switch_ = v; }
  bool VerifyBeforeDelete() const { return verify_before_delete_; }
  void SetVerifyBeforeDelete(bool v) { verify_before_delete_ = v; }
  TCompressMethod CompressMethod() const { return compress_method_; }
  void SetCompressMethod(TCompressMethod v) { compress_method_ = v; }
  TCompressionMethod CompressionMethod() const { return compression_method_; }
  void SetCompressionMethod(TCompressionMethod v) { compression_method_ = v; }
  TDeflateType DeflateType() const { return deflate_type_; }
  void SetDeflateType(TDeflateType v) { deflate_type_ = v; }
  const std::string& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(std::string v) { default_ext_ = std::move(v); }
  // The stored folder when it exists, else the system's temporary folder; ends in "/".
  std::string TempDir() const;
  // Stores dir as a folder path. A missing folder is created only when the confirmation hook
  // answers Yes; on No the value is cleared (reading then gives the system's temporary folder).
  void SetTempDir(const std::string& dir);
  const std::string& ExtractDir() const { return extract_dir_; }
  void SetExtractDir(std::string v) { extract_dir_ = std::move(v); }
  bool UseStoredDirs() const { return use_stored_dirs_; }
  void SetUseStoredDirs(bool v) { use_stored_dirs_ = v; }
  bool CreateStoredDirs() const { return create_stored_dirs_; }
  void SetCreateStoredDirs(bool v) { create_stored_dirs_ = v; }
  TOverwriteMode OverwriteMode() const { return overwrite_mode_; }
  void SetOverwriteMode(TOverwriteMode v) { overwrite_mode_ = v; }
  bool ConfirmOverwrites() const { return confirm_overwrites_; }
  void SetConfirmOverwrites(bool v) { confirm_overwrites_ = v; }
  bool RestoreFileAttr() const { return restore_file_attr_; }
  void SetRestoreFileAttr(bool v) { restore_file_attr_ = v; }
  bool AsciiTranslation() const { return ascii_translation_; }
  void SetAsciiTranslation(bool v) { ascii_translation_ = v; }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string v) { password_ = std::move(v); }
  // What writers encrypt with when Password is set.
  TEncryption Encryption() const { return encryption_; }
  void SetEncryption(TEncryption v) { encryption_ = v; }
  std::vector<std::string>& Passwords() { return passwords_; }
  const std::vector<std::string>& Passwords() const { return passwords_; }
  void SetPasswords(std::vector<std::string> v) { passwords_ = std::move(v); }
  int PasswordAttempts() const { return password_attempts_; }
  void SetPasswordAttempts(int v) { password_attempts_ = v; }
  TCpuType CpuType() const { return cpu_type_; }
  void SetCpuType(TCpuType v) { cpu_type_ = v; }
  int ZipCmntBufSize() const { return zip_cmnt_buf_size_; }
  // Kept within 2000..32767.
  void SetZipCmntBufSize(int v);
  bool ShowEmptyDirs() const { return show_empty_dirs_; }
  void SetShowEmptyDirs(bool v) { show_empty_dirs_ = v; }

  // ---- Cancel ----
  bool Cancel() const { return cancel_; }
  // For loops that poll the flag themselves (the disk scan).
  const bool* CancelFlag() const { return &cancel_; }
  // Setting it reports 25443 "User canceled" at once (only when it was not set already, so a
  // handler that sets it from OnError is not called again and again).
  void SetCancel(bool v);

  // ---- Display ----
  std::string_view GetArcTypeName() const { return orvix::GetArcTypeName(ArcType()); }
  std::string GetMethodName(int method, const MethodNameFacts& facts = {}) const {
    return Formats().MethodName(ArcType(), method, facts);
  }

  // A new empty file named "dor..." in dir (or in the system's temporary folder when dir is
  // empty or cannot be made); "" when none could be created.
  std::string MakeTempFileName(const std::string& dir) const;

  // Asks for volume `number` of a volume set, proposing `name`, through OnNextVolume until the
  // answer names an existing file. Returns that name (and counts the volume), or "" when the
  // request was refused: a number above 999 (25251), an empty name (25245), no handler (25270),
  // or the handler's Cancel.
  std::string RequestVolume(std::string name, int number);

  // ---- Hooks the application installs ----
  void SetConfirmHook(TConfirmQuestion hook) { confirm_hook_ = std::move(hook); }
  void SetProgressHook(TProgressHook hook) { progress_hook_ = std::move(hook); }
  // Retry or Cancel when a drive cannot be read; without a hook the answer is Cancel.
  void SetRetryHook(TConfirmQuestion hook) { retry_hook_ = std::move(hook); }

  // ---- Drive ----
  // Queries the drive that holds path (the archive by default) with OnDiskInDrvErr and
  // OnDiskWriteProtectErr as the questions; write protection is probed only for runs that write.
  bool QueryArchiveDrive(bool probe_write_protection, bool report_errors = true);
  bool QueryDrive(const std::string& path, bool probe_write_protection, bool report_errors = true);
  TDiskManager& DiskManager() { return disk_manager_; }

  // ---- Error model ----
  // Fires OnError (with 25443 instead of code while Cancel is set); the timer does not count the
  // time the handler takes.
  void ReportError(const std::string& file_name, const std::string& extended_msg, int code,
                   const std::string& volume_id = "0");

  // ReportError, then throws E with the text of code; with Cancel set it throws ECancelled, which
  // Run() takes as a quiet end of the run.
  template <class E = E_RAISE>
  [[noreturn]] void RaiseError(const std::string& file_name, int code, const std::string& volume_id = "0",
                               const std::string& extended_msg = {}) {
    ReportError(file_name, extended_msg, code, volume_id);
    if (cancel_) throw ECancelled();
    throw E(code);
  }

  // A run that needs a handler raises 25270 with the event's name when it is not assigned.
  template <class Event>
  void RequireEvent(const Event& event, const std::string& event_name) {
    if (!event) RaiseError<E_RAISE>(ArchiveFile(), kMsgRequiredEventNotAssigned, "0", event_name);
  }

  // The checks after a write of requested bytes of which written reached the disk. A full disk
  // (ENOSPC, EDQUOT) zeroes the processed count and raises EWriteError 25160; a short write
  // takes one off the count and raises E_RAISE 25136.
  void CheckWrite(const std::string& file_name, int64_t requested, int64_t written, int error);

  // ---- Runs ----
  // Brackets body as a run: Cancel and the counters cleared, OnActivate, the timer started when
  // OnElapsedTime is assigned; on every exit OnDeactivate and OnElapsedTime. A cancel raised
  // through RaiseError ends the run quietly and gives false; any other exception reaches the
  // caller after the closing events.
  template <class Body>
  bool Run(Body&& body) {
    BeginRun();
    try {
      body();
    } catch (const ECancelled&) {
      EndRun();
      return false;
    } catch (...) {
      EndRun();
      throw;
    }
    EndRun();
    return true;
  }

  TRunCounters& Counters() { return counters_; }
  const TRunCounters& Counters() const { return counters_; }
  TEngineTimer& Timer() { return timer_; }

  // ---- Progress ----
  void SetRunTotal(int64_t bytes) { counters_.run_bytes_total = bytes; }
  void BeginEntryProgress(int64_t entry_bytes);
  // After each buffer: counts bytes, lets the application pump its events, then fires
  // OnProgress with the entry's and the run's percentages.
  void DoProgress(int64_t bytes);

  // ---- Events ----
  TNotifyEvent OnActivate, OnDeactivate, OnReadBegin, OnReadEnd, OnTmpFileMoveEnd;
  TOnBegin OnBegin, OnExtractBegin, OnCompressBegin;
  TOnEnd OnEnd, OnExtractEnd, OnCompressEnd;
  TOnError OnError;
  TOnProgress OnProgress, OnTmpFileProgress, OnExtractProgress;
  TOnElapsedTime OnElapsedTime;
  TOnGetPassword OnGetPassword;
  TUnBase_OnFileExists OnExtractFileExists;
  TOnFileExists OnDiskSpanFileExists;
  TOnRead OnRead;
  TOnReadFile OnReadFile;
  TOnTotals OnTotals;
  TOnCorruptZipHeader OnCorruptZipHeader;
  TOnGetZipFirstDisk OnGetZipFirstDisk;
  TOnGetZipLastDisk OnGetZipLastDisk;
  TOnGetZipNextDisk OnGetZipNextDisk;
  TOnInsertDisk OnInsertDisk;
  TOnNextVolume OnNextVolume;
  TOnChangeArchive OnChangeArchive;
  TOnNestedTarFile OnNestedTarFile;
  TOnScanFileEvent OnFileScanStatus;
  TOnRecurseDir OnRecurseDir;
  TOnDeleteFile OnDeleteFile;
  TOnReplaceFile OnReplaceFile;
  TOnRenameFile OnRenameFile;
  TOnRenameDupeFile OnRenameDupeFile;
  TOnNonWriteableArchive OnNonWriteableArchive;
  TOnTmpFileMoveBegin OnTmpFileMoveBegin;
  TOnClearDisk OnClearDisk;
  TOnDiskError OnDiskInDrvErr, OnDiskWriteProtectErr;
  TOnRemoveTempfile OnRemoveTempfile;
  TOnIntegrityBegin OnIntegrityBegin;
  TOnIntegrityEnd OnIntegrityEnd;
  TOnIntegrityStatus OnStatus, OnIntegrityStatus;

 protected:
  void BeginRun();
  void EndRun();

 private:
  bool translate_oem_char_ = true;
  std::vector<std::string> file_spec_;
  std::vector<std::string> exclude_spec_;
  TFileAttrs attributes_ = kDefaultScanAttributes;
  TFileAttrs attributes_ex_;
  bool recurse_dirs_ = false;
  bool include_hidden_dirs_ = false;
  TDateAttribute date_attribute_ = daFileDate;
  TDeleteOptions delete_options_ = doAllowUndo;
  TStoredDirNames stored_dir_names_ = sdRelative;
  bool store_empty_sub_dirs_ = false;
  std::vector<std::string> store_files_of_type_;
  TSwitch switch_ = swAdd;
  bool verify_before_delete_ = false;
  TCompressMethod compress_method_ = cmStore;
  TCompressionMethod compression_method_ = cmInMemory;
  TDeflateType deflate_type_ = dtDeflateS;
  std::string default_ext_;
  std::string temp_dir_;
  std::string extract_dir_;
  bool use_stored_dirs_ = true;
  bool create_stored_dirs_ = false;
  TOverwriteMode overwrite_mode_ = omOverwrite;
  bool confirm_overwrites_ = false;
  bool restore_file_attr_ = false;
  bool ascii_translation_ = false;
  std::string password_;
  TEncryption encryption_ = enZipCrypto;
  std::vector<std::string> passwords_;
  int password_attempts_ = 3;
  TCpuType cpu_type_ = cptAuto;
  int zip_cmnt_buf_size_ = 0;
  bool show_empty_dirs_ = false;

  bool cancel_ = false;
  TRunCounters counters_;
  TEngineTimer timer_;
  TConfirmQuestion confirm_hook_;
  TProgressHook progress_hook_;
  TConfirmQuestion retry_hook_;
  TDiskManager disk_manager_;
};

}  // namespace orvix
