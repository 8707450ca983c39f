// TMainController: deleting the selected rows' entries from the open archive. The entries are
// named exactly (a name holding "*" or differing only in case is no other entry's mask), the
// question needs an explicit Yes, and the list is read again from the archive afterwards.
// A selection that covers every entry of the archive deletes the archive file itself.
#include <algorithm>
#include <set>

#include "app/archive_rules.h"
#include "app/main_controller.h"
#include "engine/core/comp_base.h"
#include "engine/core/messages.h"
#include "platform/file_replace.h"

namespace orvix::app {

namespace {

constexpr std::string_view kNoneSelected =
    "No files were deleted because none were selected.\rTo delete files, please select one or more files\rfirst.";
constexpr std::string_view kAskOne = "Are you sure you want to\rDELETE the selected file ?";
constexpr std::string_view kAskMany = "Are you sure you want to\rDELETE the selected files ?";
constexpr std::string_view kNotSupported = "Deleting files is not supported for this file type.";
constexpr std::string_view kAskWholeArchive =
    "Deleting all the files in the archive will delete the\r\nwhole archive. Do you want to proceed ?";
constexpr std::string_view kArchiveDeleted = "File has been successfully deleted.";
constexpr std::string_view kArchiveNotDeleted = "Deletion failed. The file may be missing or read-only.";

}  // namespace

bool TMainController::SelectionCoversArchive(const std::vector<std::string>& selected) {
  // The spare reader lists every entry, whatever the filter or folder shows.
  std::vector<std::string> all;
  dorTree_.FileSpec() = {std::string(kDefaultFilter)};
  try {
    dorTree_.GetFileList(all);
  } catch (const std::exception&) {
    return false;  // not readable in full: never take the whole file for the selection
  }
  const std::set<std::string> chosen(selected.begin(), selected.end());
  return !all.empty() && std::all_of(all.begin(), all.end(), [&](const std::string& n) { return chosen.count(n) > 0; });
}

void TMainController::DeleteArchive() {
  const std::string file = ArchiveFile();
  dorZezAV_.SetArchiveFile("");
  dorTree_.SetArchiveFile("");
  if (!platform::RemoveFile(file)) {
    DisplayArchive(file, true);  // the readers are attached again
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kArchiveNotDeleted));
    return;
  }
  ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kArchiveDeleted));
  acCloseArchiveExecute();
}

void TMainController::acDeleteExecute() {
  if (!CheckArchiveExists()) return;
  const std::vector<std::string> names = SelectedNames();
  if (names.empty()) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNoneSelected));
    return;
  }
  if (SelectionCoversArchive(names)) {
    if (ui_.ShowMessage(TMsgKind::mkWarning, TMsgButtons::mbYesNo, std::string(kAskWholeArchive)) == TMsgAnswer::maYes)
      DeleteArchive();
    return;
  }
  if (ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNo,
                      std::string(names.size() == 1 ? kAskOne : kAskMany)) != TMsgAnswer::maYes) {
    return;
  }
  const TFormatRow* family = AllFormats().Family(ArcType());
  std::unique_ptr<TZipCommon> made;
  if (family && family->make_writer && TypeRules(ArcType()).Uses(kUseAddDelete)) made = family->make_writer(AllFormats());
  auto* writer = dynamic_cast<TCompBase*>(made.get());
  if (!writer) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNotSupported));
    return;
  }
  WireComponent(*writer, "tcompbase");
  if (!writer_temp_folder_.empty()) writer->SetTempDir(writer_temp_folder_);
  writer->SetArchiveFile(ArchiveFile());
  writer->SetSwitch(swDelete);
  writer->SetSelectNames(names);
  writer->SetExcludeSpec({});

  last_output_.clear();
  run_errors_ = 0;
  current_compressor_ = writer;
  current_extractor_ = nullptr;
  ApplicationBusy();
  int deleted = 0;
  try {
    deleted = writer->Compress();
  } catch (const std::exception&) {
    // Reported through the error handler; the count says what was done.
  }
  ApplicationWaiting();
  current_compressor_ = nullptr;

  const int wanted = static_cast<int>(names.size());
  if (deleted > 0 && deleted >= wanted && run_errors_ == 0) {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK,
                    std::to_string(deleted) + (deleted == 1 ? " file successfully deleted." : " files successfully deleted."));
  } else if (deleted > 0) {
    ui_.ShowMessage(TMsgKind::mkWarning, TMsgButtons::mbOK,
                    "Deletion completed with problems: " + std::to_string(deleted) + " deleted, " +
                        std::to_string(wanted - std::min(deleted, wanted)) + " not deleted (see View Last Output).");
  } else {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, "Deletion failed (see View Last Output).");
  }
  // What the archive holds now, whatever the writer managed.
  if (CheckArchiveExists()) DisplayArchive(ArchiveFile(), true);
}

}  // namespace orvix::app
