// TMainController: making new archives and adding files (the New Archive and Add commands, the
// Password dialog, files dropped onto the window, and CmdAdd for the command line and the
// jobs). Every write re-reads the list afterwards and ends in one of three results: completed,
// completed with problems, or failed.
#include <cstdlib>

#include "app/add_items.h"
#include "app/archive_rules.h"
#include "app/file_names.h"
#include "app/main_controller.h"
#include "engine/core/comp_base.h"
#include "engine/core/messages.h"
#include "engine/core/type_detection.h"
#include "platform/file.h"
#include "platform/temp_files.h"

namespace orvix::app {

namespace {

constexpr std::string_view kNotSupported = "Adding new files to this archive file format is not supported.";
constexpr std::string_view kCancelled = "Archiving operation cancelled.";
constexpr std::string_view kDiskFull = "Error creating archive. Disk full.";
constexpr std::string_view kNothingChanged = "No files were added or updated.";
constexpr std::string_view kFailed = "Adding files failed (see View Last Output).";
constexpr std::string_view kNoneExist = "None of the files to add exist.";
constexpr std::string_view kKnownEndings = ".zip, .jar, .tar, .tar.gz, .tgz, .gz, .lha, .lzh, .cab, .bh";

std::string Plural(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

TSwitch SwitchFor(TAddAction action) {
  switch (action) {
    case TAddAction::kFreshen:
      return swRefresh;
    case TAddAction::kMove:
      return swMove;
    case TAddAction::kAdd:
    case TAddAction::kUpdate:
      break;
  }
  return swAdd;
}

TDeflateType DeflateTypeFor(TAddLevel level) {
  switch (level) {
    case TAddLevel::kNormal:
      return dtDeflateN;
    case TAddLevel::kMinimum:
      return dtDeflateF;
    case TAddLevel::kNone:
      return dtDeflateS;
    case TAddLevel::kMaximum:
      break;
  }
  return dtDeflateX;
}

// The type's name as messages show it ("TAR", "LHA").
std::string TypeName(TArcType type) {
  std::string name(GetArcTypeName(type));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// A new archive of the type can be made: the engine has its writer and the type is writable.
bool NewArchiveWritable(TArcType type) {
  const TFormatRow* family = AllFormats().Family(type);
  return family && family->make_writer && TypeRules(type).Uses(kUseWrite);
}

// How View Last Output names the writer.
std::string WriterName(TArcType type) {
  const std::string_view named = TypeRules(type).writer;
  return named.empty() ? "writer " + TypeName(type) : std::string(named);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home ? home : "/";
}

}  // namespace

std::string TMainController::AddStartFolder() const {
  if (settings_.AddLast && !settings_.AddLastPath.empty()) return settings_.AddLastPath;
  if (settings_.AddSame && !ArchiveFile().empty()) return FolderOf(ArchiveFile());
  if (!settings_.AddFolder.empty()) {
    if (auto info = platform::StatPath(settings_.AddFolder); info && info->is_directory) return settings_.AddFolder;
  }
  return HomeFolder();
}

// The name a new archive gets and its writer: no extension gets ".zip"; an ending of no
// writable type gets ".zip" only when the person says so.
bool TMainController::ResolveNewArchive(const std::string& chosen, TWriteTarget& target) {
  std::string name = chosen.empty() || chosen[0] == '/' ? chosen : AddStartFolder() + "/" + chosen;
  if (!HasExtension(name)) name += ".zip";
  TNewArchiveWriter writer = WriterForExtension(name);
  if (writer.type == atNA) {
    const TMsgAnswer a = ui_.ShowMessage(
        TMsgKind::mkConfirmation, TMsgButtons::mbYesNo,
        FileNameOf(name) + " does not end in the extension of an archive type Orvix can write (" +
            std::string(kKnownEndings) + ").\r\rAdd \".zip\" to the name and make a ZIP archive?");
    if (a != TMsgAnswer::maYes) return false;
    name += ".zip";
    writer = WriterForExtension(name);
  }
  if (!NewArchiveWritable(writer.type)) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
    return false;
  }
  target.archive = platform::AbsolutePath(name);
  target.writer = writer;
  target.replace = platform::StatPath(target.archive).has_value();
  return true;
}

TAddRequest TMainController::AddRequestFor(const TWriteTarget& target, bool new_archive) const {
  TAddRequest r;
  r.new_archive = new_archive;
  r.archive = target.archive;
  r.start_folder = AddStartFolder();
  r.single_file = TypeRules(target.writer.type).single_file;
  r.freshen_allowed = !new_archive;
  r.move_allowed = true;
  r.methods_allowed = TypeRules(target.writer.type).method_choice;
  r.compression_allowed = TypeRules(target.writer.type).compression_levels || target.writer.gzipped_tar;
  r.password_allowed = TypeRules(target.writer.type).Uses(kUsePassword);
  r.password_set = !session_password_.empty();
  return r;
}

void TMainController::ApplyPasswordChange(TPasswordChange change, const std::string& password) {
  if (change == TPasswordChange::kSet && !password.empty()) session_password_ = password;
  if (change == TPasswordChange::kClear) session_password_.clear();
}

void TMainController::acPasswordExecute() {
  TPasswordChange change = TPasswordChange::kKeep;
  std::string password;
  if (!ui_.EditPassword(!session_password_.empty(), change, password)) return;
  ApplyPasswordChange(change, password);
}

bool TMainController::AskAddAndRun(const TWriteTarget& target, bool new_archive,
                                   const std::vector<std::string>& dropped) {
  TAddRequest request = AddRequestFor(target, new_archive);
  request.files = dropped;
  TAddChoice choice;
  if (!ui_.AskAddFiles(request, choice)) return false;
  ApplyPasswordChange(choice.password, choice.new_password);
  if (choice.files.empty()) return false;
  if (settings_.AddLast) {
    settings_.AddLastPath = FolderOf(platform::AbsolutePath(choice.files.front()));
    store_.WriteRegString("Folders", "AddLastPath", settings_.AddLastPath);
  }
  RunWriter(target, choice.files, choice.options, true);
  return true;
}

void TMainController::acNewArchiveExecute() {
  if (!ExitCheckoutCheck()) return;
  filter_text_ = std::string(kDefaultFilter);
  session_password_.clear();
  disk_full_ = false;
  std::string chosen;
  if (!ui_.ChooseNewArchive(AddStartFolder(), chosen)) return;
  TWriteTarget target;
  if (!ResolveNewArchive(chosen, target)) return;
  AskAddAndRun(target, true, {});
}

void TMainController::acAddExecute() {
  if (!CheckArchiveExists()) return;
  const TArcType type = ArcType();
  if (!WriterAvailable(type) || !TypeRules(type).Uses(kUseAddDelete)) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
    return;
  }
  AskAddAndRun({ArchiveFile(), {type, false}, false}, false, {});
}

bool TMainController::CanDropFiles() const {
  if (ArchiveFile().empty() || !IsValidArcType(ArcType())) return true;
  return WriterAvailable(ArcType()) && TypeRules(ArcType()).Uses(kUseAddDelete);
}

void TMainController::DropFiles(const std::vector<std::string>& paths) {
  if (paths.empty() || !CanDropFiles()) return;
  if (!ArchiveFile().empty() && IsValidArcType(ArcType())) {
    if (!CheckArchiveExists()) return;
    AskAddAndRun({ArchiveFile(), {ArcType(), false}, false}, false, paths);
    return;
  }
  if (!ExitCheckoutCheck()) return;
  session_password_.clear();
  std::string chosen;
  if (!ui_.ChooseNewArchive(FolderOf(platform::AbsolutePath(paths.front())), chosen)) return;
  TWriteTarget target;
  if (!ResolveNewArchive(chosen, target)) return;
  AskAddAndRun(target, true, paths);
}

int TMainController::CmdAdd(const std::string& archive, const std::vector<std::string>& files,
                            const TAddOptions& options, bool show_result) {
  TWriteTarget target;
  std::string name = archive;
  if (!HasExtension(name)) name += ".zip";
  // The open archive's password is not for another one.
  if (platform::AbsolutePath(name) != ArchiveFile()) session_password_.clear();
  if (platform::StatPath(name)) {
    const TArcType type = DetectArchiveFile(name, DefaultDetectorServices(), AllFormats()).type;
    if (!WriterAvailable(type) || !TypeRules(type).Uses(kUseAddDelete)) {
      ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
      return -1;
    }
    target = {platform::AbsolutePath(name), {type, false}, false};
  } else if (!ResolveNewArchive(name, target)) {
    return -1;
  }
  return RunWriter(target, files, options, show_result);
}

int TMainController::CmdAddDefault(const std::string& archive, const std::vector<std::string>& files,
                                   bool show_result) {
  return CmdAdd(archive, files, TAddOptions{}, show_result);
}

int TMainController::RunWriter(const TWriteTarget& target, const std::vector<std::string>& items,
                               const TAddOptions& options, bool show_result) {
  last_output_.clear();
  disk_full_ = false;
  aborted_ = false;
  replace_all_.reset();
  skip_all_duplicates_ = false;
  const TArcType type = target.writer.type;
  const bool protect = !session_password_.empty();
  if (protect && !TypeRules(type).Uses(kUsePassword)) {
    const TMsgAnswer a = ui_.ShowMessage(
        TMsgKind::mkWarning, TMsgButtons::mbYesNo,
        "A password is set, but " + TypeName(type) +
            " archives cannot protect files with a password: the files would be stored without one.\r\r"
            "Add them without a password?");
    if (a != TMsgAnswer::maYes) return -1;
  }
  const TAddMasks add = AddMasksFor(items, options.recurse, AddStartFolder());
  if (add.masks.empty()) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNoneExist));
    return -1;
  }

  const TFormatRow* family = AllFormats().Family(type);
  std::unique_ptr<TZipCommon> made = family && family->make_writer ? family->make_writer(AllFormats()) : nullptr;
  auto* writer = dynamic_cast<TCompBase*>(made.get());
  if (!writer) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
    return -1;
  }
  writer_ = std::move(made);
  current_extractor_ = nullptr;
  current_compressor_ = writer;

  writer->SetArchiveFile(target.archive);
  writer->SetReplaceExisting(target.replace);
  writer->SetSwitch(SwitchFor(options.action));
  writer->SetRecurseDirs(false);
  writer->SetStoreEmptySubDirs(false);
  writer->SetDateAttribute(daFileDate);
  writer->SetDeleteOptions(doAllowUndo);
  if (options.full_paths) {
    writer->SetStoredDirNames(sdAbsoluteNoRoot);
  } else {
    writer->SetStoredDirNames(sdExplorer_UserDefineDefaultDir);
    writer->SetDefaultDir(add.base_folder);
  }
  writer->SetDeflateType(DeflateTypeFor(options.level));
  if (TypeRules(type).method_choice) writer->SetCompressMethod(options.level == TAddLevel::kNone ? cmStore : options.method);
  if (target.writer.gzipped_tar) writer->SetCompressMethod(cmTarGzip);
  if (protect && TypeRules(type).Uses(kUsePassword)) {
    writer->SetPassword(session_password_);
    writer->SetEncryption(options.encryption);
  }
  if (!writer_temp_folder_.empty()) writer->SetTempDir(writer_temp_folder_);
  writer->SetFileSpec(add.masks);
  WireComponent(*writer, WriterName(type));
  WireWriterQuestions(*writer, options.action);
  bool other_error = false;
  auto shared_error = writer->OnError;
  writer->OnError = [&, shared_error](TComponent& sender, const std::string& file, const std::string& ext,
                                      const std::string& volume, int code) {
    if (code != kMsgNothingToDo) other_error = true;
    shared_error(sender, file, ext, volume, code);
  };
  for (const std::string& missing : add.missing)
    HandleError(WriterName(type), *writer, missing, "", kMsgFileNotFound);

  StartProgress(*writer);
  const int count = writer->Compress();
  EndProgress();
  const std::string written = writer->ArchiveFile();
  const int failed = writer->FailedCount() + static_cast<int>(add.missing.size());
  const int skipped = writer->KeptSourceCount();
  const bool cancelled = aborted_ || writer->Cancel();

  // The list shows what is on disk now, whatever happened.
  const std::string previous = ArchiveFile();
  if (interactive_) {
    if (count > 0 && FileExists(written)) {
      DisplayArchive(written, true);
      if (ArchiveFile() == written) ui_.AddRecentDocument(written);
    } else if (!previous.empty() && FileExists(previous)) {
      DisplayArchive(previous, true);
    }
  }

  if (cancelled) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kCancelled));
    aborted_ = false;
    return -1;
  }
  if (disk_full_) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kDiskFull));
    return -1;
  }
  if (count == 0) {
    if (other_error || failed > 0) {
      ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kFailed));
    } else if (show_result) {
      ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNothingChanged));
    }
    return -1;
  }
  if (failed > 0 || skipped > 0) {
    std::string text = "Adding files completed with problems: " + std::to_string(count) + " added, " +
                       std::to_string(failed) + " failed, " + std::to_string(skipped) +
                       (options.action == TAddAction::kMove ? " not moved" : " skipped") +
                       " (see View Last Output).";
    ui_.ShowMessage(TMsgKind::mkWarning, TMsgButtons::mbOK, text);
    return count;
  }
  if (show_result && settings_.ConfirmCompress) {
    const std::string detail = options.action == TAddAction::kFreshen || options.action == TAddAction::kUpdate
                                   ? Plural(count, "file added or updated.", "files added or updated.")
                                   : "Files Compressed: " + std::to_string(count);
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, "Adding files completed.\r" + detail);
  }
  return count;
}

}  // namespace orvix::app
