// TMainController: opening an archive (the Open dialog, the Reopen menu, the start parameter),
// listing it, refreshing and closing it.
#include "app/archive_rules.h"
#include "app/file_names.h"
#include "app/main_controller.h"
#include "engine/core/messages.h"
#include "platform/temp_files.h"

namespace orvix::app {

namespace {

constexpr std::string_view kInvalidArchive = "Invalid archive format.";
constexpr std::string_view kArchiveVanished =
    "The currently open archive file no longer exist. It may \r\nhave been moved or deleted by another "
    "program.";
constexpr std::string_view kRecentMissing =
    "The file you selected does not exist. \r\nPlease select another file.";

}  // namespace

void TMainController::acOpenArchiveExecute() {
  if (!ExitCheckoutCheck()) return;
  filter_text_ = std::string(kDefaultFilter);
  std::string start = settings_.OpenLast                                       ? settings_.OpenLastPath
                      : !settings_.OpenSystem && !settings_.OpenFolder.empty() ? settings_.OpenFolder
                                                                               : std::string();
  if (start.empty()) start = platform::AbsolutePath(".");
  std::string file;
  if (!ui_.ChooseArchive(start, file)) {
    caption_ = ArchiveFile().empty() || !IsValidArcType(ArcType())
                   ? std::string(kBaseCaption)
                   : std::string(kBaseCaption) + " - " + ArchiveFile();
    ui_.SetCaption(caption_);
    return;
  }
  if (!FileExists(file)) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK,
                    file + " does not exist. Please select a different file.");
    return;
  }
  OpenChosenFile(file);
}

void TMainController::OpenChosenFile(const std::string& chosen) {
  const std::string file = platform::AbsolutePath(chosen);
  filter_text_ = std::string(kDefaultFilter);
  last_output_.clear();
  // A password belongs to the archive it was typed for.
  if (file != ArchiveFile()) session_password_.clear();
  if (settings_.OpenLast) {
    settings_.OpenLastPath = FolderOf(file);
    store_.WriteRegString("Folders", "OpenLastPath", settings_.OpenLastPath);
  }
  if (settings_.ResetSort) view_.ResetSort();
  DisplayArchive(file, true);
  if (IsValidArcType(ArcType()) && ArchiveFile() == file) ui_.AddRecentDocument(file);
}

void TMainController::OpenRecentFile(const std::string& file) {
  if (!ExitCheckoutCheck()) return;
  filter_text_ = std::string(kDefaultFilter);
  if (!FileExists(file)) {
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kRecentMissing));
    return;
  }
  OpenChosenFile(file);
}

void TMainController::DisplayArchive(const std::string& file, bool rebuild_tree) {
  // A password belongs to the archive it was given for.
  if (file != ArchiveFile()) session_password_.clear();
  if (rebuild_tree) {
    view_.Tree().Clear();
    current_folder_.clear();
    tree_node_ = 0;
    ui_.TreeChanged();
  }
  view_.SetFolderFilter(tree_node_ != 0, current_folder_);
  dorZezAV_.FileSpec() = {current_folder_ +
                          (filter_text_.empty() ? std::string(kDefaultFilter) : filter_text_)};
  const bool valid = RefreshList(file);
  if (valid && !ArchiveFile().empty()) {
    mru_.Add(ArchiveFile(), settings_.MRUList);
    ui_.RecentFilesChanged();
    caption_ = std::string(kBaseCaption) + " - " + ArchiveFile();
    if (rebuild_tree) RebuildTree();
  } else {
    caption_ = std::string(kBaseCaption);
  }
  ui_.SetCaption(caption_);
  if (close_after_listing_) {
    close_after_listing_ = false;
    acCloseArchiveExecute();
  }
}

bool TMainController::RefreshList(const std::string& file) {
  ApplicationBusy();
  view_.Clear();
  ui_.RowsChanged();
  bool valid = false;
  if (!file.empty()) {
    try {
      dorZezAV_.SetArchiveFile(file);
      dorTree_.UseDetectedArchive(dorZezAV_);
    } catch (const std::exception&) {
      // Handled like a normal return: the type tells what became of it.
    }
    valid = IsValidArcType(ArcType()) && !ArchiveFile().empty();
    view_.SetArchiveType(ArcType());
    if (valid) {
      if (dorZezAV_.FileSpec().empty()) dorZezAV_.FileSpec() = {std::string(kDefaultFilter)};
      view_.ClearInstallProgram();
      listing_ = true;
      listing_errors_.clear();
      header_message_shown_ = false;
      dorZezAV_.Activate();
      listing_ = false;
      view_.EndUpdate();
      ui_.RowsChanged();
      EnableMenus();
      DisplayTotals(0);
      ShowListingErrors();
    } else {
      EnableMenus();
      ResetStatusPanels();
      ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kInvalidArchive));
    }
  }
  ApplicationWaiting();
  return valid;
}

// A damaged archive must never look like a valid, shorter list: what the reader reported while
// listing is shown once the list is filled.
void TMainController::ShowListingErrors() {
  for (const ListingError& e : listing_errors_) {
    if (e.code == kMsgUserCanceled) continue;
    if (e.code == kMsgBadFileHeader && header_message_shown_) continue;
    std::string text(MessageTextOrCode(e.code));
    if (!e.file.empty()) text += "\r\n" + e.file;
    ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, text);
    break;
  }
  listing_errors_.clear();
}

void TMainController::acRefreshExecute() {
  if (!CheckArchiveExists()) return;
  last_output_.clear();
  DisplayArchive(ArchiveFile(), true);
}

bool TMainController::CheckArchiveExists() {
  if (!ArchiveFile().empty() && FileExists(ArchiveFile())) return true;
  ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kArchiveVanished));
  acCloseArchiveExecute();
  return false;
}

void TMainController::acCloseArchiveExecute() {
  if (!ExitCheckoutCheck()) return;
  dorZezAV_.SetArchiveFile("");
  dorTree_.SetArchiveFile("");
  view_.Tree().Clear();
  tree_node_ = 0;
  current_folder_.clear();
  ui_.TreeChanged();
  session_password_.clear();
  ApplicationBusy();
  view_.Clear();
  view_.SetArchiveType(atNA);
  view_.ClearInstallProgram();
  ui_.RowsChanged();
  ApplicationWaiting();
  caption_ = std::string(kBaseCaption);
  ui_.SetCaption(caption_);
  search_made_ = false;
  EnableMenus();
  ResetStatusPanels();
}

}  // namespace orvix::app
