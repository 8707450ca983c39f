// TMainController: extracting from the window (the Extract dialog), from other flows (CmdExtract,
// CmdExtractSelected), the overwrite question every extraction asks, and the result message.
#include <algorithm>
#include <optional>

#include "app/archive_rules.h"
#include "app/file_names.h"
#include "app/main_controller.h"
#include "app/working_folder.h"
#include "engine/core/conversions.h"
#include "engine/core/extractor_base.h"
#include "engine/core/messages.h"
#include "platform/file.h"
#include "platform/temp_files.h"

namespace orvix::app {

namespace {

constexpr std::string_view kNoDestination = "You must enter a valid directory to extract to.";
constexpr std::string_view kCannotCreate = "Unable to create the directory. Extraction aborted.";
constexpr std::string_view kNotSupported = "Extraction is not supported for this file type.";
constexpr std::string_view kRenameCaption = "Rename File";
constexpr std::string_view kRenamePrompt = "Please enter a different file name.";

TFileFacts ExistingFacts(const std::string& path) {
  TFileFacts facts{path, -1, {}};
  if (const auto info = platform::StatPath(path)) {
    facts.size = info->size;
    facts.date = FormatListDate(UnixToDateTime(info->mtime));
  }
  return facts;
}

}  // namespace

// What one extraction run is given.
struct TMainController::TExtractJob {
  const TRegisterZezAV* detected = nullptr;  // the archive, as detection found it
  std::string folder;                        // absolute destination
  std::vector<std::string> names;            // exact stored names; empty: every entry
  TOverwriteChoice overwrite = TOverwriteChoice::kConfirm;
  bool use_stored_dirs = true;
  bool progress = true;
};

std::vector<std::string> TMainController::SelectedNames() const {
  std::vector<std::string> names;
  for (int row = 0; row < view_.RowCount(); ++row)
    if (view_.Selected(row)) names.push_back(view_.FullName(row));
  return names;
}

std::vector<std::string> TMainController::ShownNames() const {
  std::vector<std::string> names;
  for (int row = 0; row < view_.RowCount(); ++row) names.push_back(view_.FullName(row));
  return names;
}

TMainController::TExtractOutcome TMainController::RunExtraction(const TExtractJob& job) {
  TExtractOutcome outcome;
  const TFormatRow* family = AllFormats().Family(job.detected->ArcType());
  if (!family || !family->make_extractor || !TypeRules(job.detected->ArcType()).Uses(kUseExtract)) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
    return outcome;
  }
  std::unique_ptr<TZipCommon> component = family->make_extractor(AllFormats());
  auto* extractor = dynamic_cast<TUnBase*>(component.get());
  if (!extractor) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
    return outcome;
  }
  WireComponent(*extractor, "tunbase");
  extractor->UseDetectedArchive(*job.detected);
  extractor->SetExtractDir(job.folder);
  extractor->SetUseStoredDirs(job.use_stored_dirs);
  extractor->SetCreateStoredDirs(true);
  extractor->Passwords().clear();
  if (job.names.empty()) {
    extractor->SetFileSpec({"*"});
    extractor->SetRecurseDirs(true);
  } else {
    extractor->SetSelectNames(job.names);
  }

  // "Yes to All" and "No to All" answer for the rest of the run; "Never" answers No at once.
  // Only an explicit Yes replaces a file.
  std::optional<TOverwriteMode> answer_all;
  if (job.overwrite == TOverwriteChoice::kNever) answer_all = omSkip;
  extractor->SetConfirmOverwrites(job.overwrite != TOverwriteChoice::kAlways);
  extractor->SetOverwriteMode(omOverwrite);
  extractor->OnFileExists = [&](TComponent&, const std::string& path, std::string& new_name, TOverwriteMode& mode) {
    if (answer_all) {
      mode = *answer_all;
      return;
    }
    const int64_t date = extractor->EntryDate();
    const TFileFacts incoming{extractor->Counters().entry_name, extractor->EntrySize(),
                              date > 0 ? FormatListDate(UnixToDateTime(date)) : std::string()};
    switch (ui_.AskOverwrite(ExistingFacts(path), incoming)) {
      case TOverwriteAnswer::kYes:
        mode = omOverwrite;
        break;
      case TOverwriteAnswer::kYesToAll:
        mode = omOverwrite;
        answer_all = omOverwrite;
        break;
      case TOverwriteAnswer::kNoToAll:
        mode = omSkip;
        answer_all = omSkip;
        break;
      case TOverwriteAnswer::kRename: {
        // The typed name is taken in the existing file's folder; the run keeps it inside the
        // extraction folder and asks again when that name exists too.
        std::string typed = FileNameOf(path);
        if (!ui_.InputBox(std::string(kRenameCaption), std::string(kRenamePrompt), typed) || typed.empty()) {
          mode = omSkip;
          break;
        }
        new_name = typed.starts_with("/") ? typed : FolderOf(path) + "/" + typed;
        mode = omOverwrite;
        break;
      }
      case TOverwriteAnswer::kCancel:
        extractor->SetCancel(true);
        break;
      case TOverwriteAnswer::kNo:
        mode = omSkip;
        break;
    }
  };
  if (job.progress) {
    extractor->OnProgress = [this, extractor](TComponent&, uint8_t by_file, uint8_t by_archive) {
      int current = 0, total = 0;
      ProgressEvent(by_file, by_archive, current, total);
      ui_.SetProgressBars(current, total, extractor->Counters().entry_name);
    };
  }

  current_extractor_ = extractor;
  current_compressor_ = nullptr;
  password_error_ = crc_error_ = disk_full_ = false;
  run_errors_ = 0;
  if (job.progress) StartProgress(*extractor);
  SetLedColor(TLedColor::lcRed);
  try {
    extractor->Extract();
  } catch (const std::exception&) {
    // Reported through the error handler; the counts say what became of the run.
  }
  if (job.progress) EndProgress();
  SetLedColor(TLedColor::lcLime);
  current_extractor_ = nullptr;
  outcome.ran = true;
  outcome.cancelled = extractor->Cancel() || aborted_;
  outcome.done = extractor->DoneCount();
  outcome.failed = extractor->FailedCount();
  outcome.skipped = extractor->SkippedCount();
  outcome.errors = run_errors_;
  return outcome;
}

std::string TMainController::ExtractResultText(const TExtractOutcome& o) {
  if (o.cancelled) return "Extraction cancelled.\r\n\r\nFiles Extracted: " + std::to_string(o.done);
  if (o.Clean()) return "Extraction completed.\r\n\r\nFiles Extracted: " + std::to_string(o.done);
  if (o.done == 0 && (o.failed > 0 || o.errors > 0)) return "Extraction failed (see View Last Output).";
  return "Extraction completed with problems: " + std::to_string(o.done) + " extracted, " +
         std::to_string(o.failed) + " failed, " + std::to_string(o.skipped) + " skipped (see View Last Output).";
}

void TMainController::acExtractExecute() {
  if (!CheckArchiveExists()) return;
  TExtractChoices choices;
  choices.selected_rows = view_.SelectedCount();
  choices.shown_rows = view_.RowCount();
  choices.working_folder = working_folder_;
  TExtractOptions options;
  options.scope = choices.selected_rows > 0 ? TExtractScope::kSelected : TExtractScope::kWhole;
  if (settings_.ExtractLast && !settings_.ExtractLastPath.empty()) {
    options.destination = settings_.ExtractLastPath;
  } else if (settings_.ExtractSame) {
    options.destination = FolderOf(ArchiveFile());
  } else if (!settings_.ExtractFolder.empty()) {
    options.destination = settings_.ExtractFolder;
  } else {
    options.destination = working_folder_;
  }

  std::optional<std::string> folder;
  for (;;) {
    if (!ui_.AskExtractOptions(choices, options)) return;
    folder = ResolveTypedPath(options.destination, working_folder_, HomeFolder());
    if (folder) break;
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kNoDestination));
  }

  TExtractJob job;
  if (options.scope == TExtractScope::kSelected) job.names = SelectedNames();
  if (options.scope == TExtractScope::kShown) job.names = ShownNames();
  if (options.scope != TExtractScope::kWhole && job.names.empty()) return;
  if (!platform::CreateDirPath(*folder)) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kCannotCreate));
    return;
  }
  if (settings_.ExtractLast) {
    settings_.ExtractLastPath = *folder;
    store_.WriteRegString("Folders", "ExtractLastPath", *folder);
  }
  working_folder_ = *folder;
  last_output_.clear();
  job.detected = &dorZezAV_;
  job.folder = *folder;
  job.overwrite = options.overwrite;
  job.use_stored_dirs = options.use_stored_dirs;
  const TExtractOutcome outcome = RunExtraction(job);
  if (!outcome.ran) return;
  if (!outcome.Clean() || settings_.ConfirmDecompress) {
    const TMsgKind kind = outcome.cancelled || outcome.Clean()             ? TMsgKind::mkInformation
                          : outcome.done == 0 && outcome.failed + outcome.errors > 0 ? TMsgKind::mkError
                                                                                     : TMsgKind::mkWarning;
    ui_.ShowMessage(kind, TMsgButtons::mbOK, ExtractResultText(outcome));
  }
  if (outcome.Clean() && options.open_folder) ui_.OpenFolder(*folder);
}

TMainController::TExtractOutcome TMainController::CmdExtract(const std::string& archive, const std::string& destination,
                                                             bool open_folder, bool show_message,
                                                             bool use_stored_dirs) {
  const std::optional<std::string> folder = ResolveTypedPath(destination, working_folder_, HomeFolder());
  if (!folder) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kNoDestination));
    return {};
  }
  if (!platform::CreateDirPath(*folder)) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kCannotCreate));
    return {};
  }
  TZezAV reader(AllFormats());
  WireComponent(reader, "tzezav");
  try {
    reader.SetArchiveFile(platform::AbsolutePath(archive));
  } catch (const std::exception&) {
    // The type tells what became of it.
  }
  if (!IsValidArcType(reader.ArcType())) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported) + "\n\r" + archive);
    return {};
  }
  last_output_.clear();
  TExtractJob job;
  job.detected = &reader;
  job.folder = *folder;
  job.use_stored_dirs = use_stored_dirs;
  const TExtractOutcome outcome = RunExtraction(job);
  if (outcome.ran && show_message && (!outcome.Clean() || settings_.ConfirmDecompress)) {
    ui_.ShowMessage(outcome.Clean() || outcome.cancelled ? TMsgKind::mkInformation : TMsgKind::mkError,
                    TMsgButtons::mbOK, ExtractResultText(outcome));
  }
  if (outcome.Clean() && open_folder) ui_.OpenFolder(*folder);
  return outcome;
}

TMainController::TExtractOutcome TMainController::CmdExtractSelected(const std::string& destination,
                                                                     bool use_stored_dirs) {
  if (ArchiveFile().empty()) return {};
  TExtractJob job;
  job.names = SelectedNames();
  if (job.names.empty()) return {};
  if (!platform::CreateDirPath(destination)) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kCannotCreate));
    return {};
  }
  last_output_.clear();
  job.detected = &dorZezAV_;
  job.folder = destination;
  job.use_stored_dirs = use_stored_dirs;
  return RunExtraction(job);
}

}  // namespace orvix::app
