#include "app/main_controller.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "app/archive_rules.h"
#include "app/window_state.h"
#include "engine/core/mask.h"
#include "engine/core/messages.h"
#include "platform/file.h"
#include "platform/temp_files.h"

namespace orvix {

namespace {

constexpr std::string_view kInvalidArchive = "Invalid archive format.";
constexpr std::string_view kArchiveVanished =
    "The currently open archive file no longer exist. It may \r\nhave been moved or deleted by another "
    "program.";
constexpr std::string_view kRecentMissing =
    "The file you selected does not exist. \r\nPlease select another file.";
constexpr std::string_view kCorruptHeaderQuestion =
    "Header error : Missing or corrupted.\r\rDo you want to continue ?";
constexpr std::string_view kNothingFound = "No file matching your criteria was found.";
constexpr std::string_view kNothingMore = "No more files matching your criteria were found.";
constexpr std::string_view kGroupPrompt = "Please enter file mask (Example: *.doc) :";

// Temporary folders carry the process id, so a later start can tell a crashed run's folders
// from those of a program still running.
std::string TempFolderPrefix() {
  return "zf_" + std::to_string(::getpid()) + "_";
}

bool FileExists(const std::string& path) {
  auto info = platform::StatPath(path);
  return info && info->is_regular;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

TStartRequest ParseCommandLine(const std::vector<std::string>& params) {
  TStartRequest request;
  if (params.size() >= 2) {
    request.usage = true;
  } else if (params.size() == 1) {
    request.archive = params[0];
  }
  return request;
}

std::string UsageText() {
  return "Usage: orvix [ARCHIVE]\n"
         "Opens the archive manager's window, showing ARCHIVE when one is given.\n"
         "Command-line switches are not available yet; for scripts use orvix-cli (orvix-cli --help).\n";
}

TMainController::TMainController(TMainUi& ui, SettingsStore& store, MruList& mru, bool interactive)
    : ui_(ui), store_(store), mru_(mru), interactive_(interactive) {
  dorZezAV_.SetName("dorZezAV");
  dorTree_.SetName("dorTree");
  // "*.*" must list the entries of every folder; the rows keep to the chosen folder themselves.
  dorZezAV_.SetRecurseDirs(true);
  dorTree_.SetRecurseDirs(true);
  dorZezAV_.OnRead = [this](TComponent&, int64_t offset, int) { view_.AddEntry(dorZezAV_.Entry(), offset); };
  dorZezAV_.OnTotals = [this](TComponent&, int64_t unpacked, int64_t packed, int, int) {
    view_.SetReaderTotals(packed, unpacked);
  };
  WireComponent(dorZezAV_, "tzezav");
  WireComponent(dorTree_, "tzezav");
  view_.SetInteractive(interactive_);
}

TMainController::~TMainController() = default;

// ---- Program start and end ----

void TMainController::FormCreate() {
  temp_folders_.clear();
  if (!store_.SettingsExist()) store_.WriteDefaultSettings();
  store_.LoadSettings(settings_);
  for (int i = 1; i <= kFilterHistorySize; ++i) {
    std::string item = store_.ReadRegString(kFiltersSection, std::to_string(i));
    if (!item.empty()) filter_history_.push_back(item);
  }
  find_history_ = LoadHistory(store_.Registry(), kFindSection, kFindHistorySize);
  RemoveStaleTempFolders();
  ApplyRegSettings();
  if (!interactive_) return;
  caption_ = std::string(kBaseCaption);
  ui_.SetCaption(caption_);
  view_.GenerateColumns(settings_);
  if (settings_.ClearMRU) mru_.RemoveMissing([](const std::string& p) { return FileExists(p); });
  mru_.Trim(settings_.MRUList);
  ui_.RecentFilesChanged();
  SetLedColor(TLedColor::lcLime);
  EnableMenus();
  ResetStatusPanels();
}

void TMainController::FormShow(const TStartRequest& request) {
  if (request.usage || request.archive.empty()) return;
  const std::string file = platform::AbsolutePath(request.archive);
  if (!FileExists(file)) return;
  if (settings_.ResetSort) view_.ResetSort();
  ui_.ShowPleaseWait(true, file);
  DisplayArchive(file, true);
  ui_.ShowPleaseWait(false, file);
  if (settings_.OpenLast) {
    settings_.OpenLastPath = FolderOf(file);
    store_.WriteRegString("Folders", "OpenLastPath", settings_.OpenLastPath);
  }
}

void TMainController::ApplyRegSettings() {
  FontDescription base;
  LoadFontText(store_.Options().default_list_font, base);
  const TAppliedSettings applied = AppliedSettingsFor(settings_, base);
  writer_temp_folder_ = ChooseWorkingFolder(settings_.TemporaryFolder, platform::SystemTempDir());
  if (mru_.Items().size() > static_cast<size_t>(applied.mru_size)) {
    mru_.Trim(applied.mru_size);
    ui_.RecentFilesChanged();
  }
  if (interactive_) ui_.ApplySettings(applied);
}

bool TMainController::SetToolbarOption(TToolbarOption option, bool on) {
  std::string_view name;
  switch (option) {
    case TToolbarOption::kButtonText:
      settings_.ButtonText = on;
      name = "ButtonText";
      break;
    case TToolbarOption::kToolTips:
      settings_.ToolTips = on;
      name = "ToolTips";
      break;
    case TToolbarOption::kFlatButtons:
      settings_.FlatButtons = on;
      name = "FlatButtons";
      break;
  }
  return store_.WriteRegBool("Toolbar", name, on);
}

void TMainController::FormDestroy() {
  for (const std::string& folder : temp_folders_) platform::RemoveTree(folder);
  temp_folders_.clear();
}

std::string TMainController::MakeTempFolder() {
  std::string folder = platform::MakeTempDir(TempFolderPrefix());
  if (!folder.empty()) temp_folders_.push_back(folder);
  return folder;
}

void TMainController::RemoveStaleTempFolders() {
  const std::string root = platform::TempDirRoot();
  if (root.empty()) return;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind("zf_", 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + 3, &end, 10);
    if (pid <= 0 || !end || *end != '_') continue;
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) stale.push_back(root + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& path : stale) platform::RemoveTree(path);
}

// ---- Opening and closing ----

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
      dorTree_.SetArchiveFile(file);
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

void TMainController::RebuildTree() {
  std::vector<std::string> folders;
  const bool whole_archive =
      current_folder_.empty() && tree_node_ == 0 && (filter_text_.empty() || filter_text_ == kDefaultFilter);
  if (whole_archive) {
    // The listing just saw every entry: its folders are the tree's, no second pass needed.
    folders = view_.SeenFolders();
  } else {
    std::vector<std::string> names;
    dorTree_.FileSpec() = {std::string(kDefaultFilter)};
    dorTree_.GetFileList(names);
    for (const std::string& name : names) {
      std::string dir(DirPart(name));
      if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
    }
  }
  view_.Tree().Build(FileNameOf(ArchiveFile()), folders);
  tree_node_ = 0;
  ui_.TreeChanged();
}

void TMainController::acRefreshExecute() {
  if (!CheckArchiveExists()) return;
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

void TMainController::ResetStatusPanels() {
  if (!interactive_) return;
  ui_.SetStatusPanels({"", "0%", 0, "0 files", "", ""});
}

// ---- Enabling, totals, busy ----

bool TMainController::RuleAllows(TAction a) const {
  const TArcType type = ArcType();
  const bool open = !ArchiveFile().empty() && IsValidArcType(type);
  switch (ActionInfo(a).rule) {
    case TEnableRule::kAlways:
      return true;
    case TEnableRule::kArchiveOpen:
      return open;
    case TEnableRule::kInstall:
      return open && !view_.InstallProgram().empty();
    case TEnableRule::kFindNext:
      return open && search_made_;
    case TEnableRule::kSfx:
      return SfxArcTypes.Contains(type);
    case TEnableRule::kPassword:
      return PasswordArcTypes.Contains(type);
    case TEnableRule::kAddDelete:
      // GZIP is writable but no writer handles the open archive: disabled rather than inert.
      return WritableArcTypes.Contains(type) && type != atCab && WriterFor(type) != nullptr;
    case TEnableRule::kTest:
      return TestableArcTypes.Contains(type) && type != atCab;
    case TEnableRule::kExtract:
      return ExtractableArcTypes.Contains(type);
    case TEnableRule::kComment:
      return CommentableArcTypes.Contains(type);
  }
  return false;
}

void TMainController::EnableMenus() {
  for (const TActionInfo& info : kActions) {
    bool enabled = info.built && RuleAllows(info.id);
    // Components decide as well: a type whose extractor or writer is not in the engine yet.
    if (info.rule == TEnableRule::kExtract) enabled = enabled && ExtractorAvailable(ArcType());
    if (info.rule == TEnableRule::kAddDelete) enabled = enabled && WriterAvailable(ArcType());
    actions_[info.id] = enabled;
  }
  ui_.ActionsChanged(actions_);
}

void TMainController::DisplayTotals(int mode) {
  if (!interactive_) return;
  const int64_t archive_size = dorZezAV_.ArchiveSize();
  const TTotals t = view_.Totals(mode, archive_size);
  const int ratio = Ratio(t.unpacked, t.packed);
  TStatusPanels p;
  p.type_name = std::string(dorZezAV_.GetArcTypeName());
  while (!p.type_name.empty() && (p.type_name.back() == ' ' || p.type_name.back() == '\t'))
    p.type_name.pop_back();
  p.ratio = "Ratio: " + std::to_string(ratio) + "%";
  p.gauge = ratio;
  p.count = std::to_string(t.count) + (t.count < 2 ? " file" : " files");
  p.packed = "Packed: " + FormatMegabytes(t.packed) + " MB";
  p.unpacked = "Unpacked: " + FormatMegabytes(t.unpacked) + " MB";
  ui_.SetStatusPanels(p);
}

void TMainController::ApplicationBusy() {
  ui_.SetBusy(true);
  SetLedColor(TLedColor::lcRed);
}

void TMainController::ApplicationWaiting() {
  ui_.SetBusy(false);
  SetLedColor(TLedColor::lcLime);
}

void TMainController::SetLedColor(TLedColor color) {
  if (interactive_) ui_.SetLed(color);
}

// ---- Filter ----

void TMainController::ApplyFilter(const std::string& text, bool remember) {
  if (ArchiveFile().empty() || !IsValidArcType(ArcType())) return;
  filter_text_ = text.empty() ? std::string(kDefaultFilter) : text;
  if (remember && !text.empty()) {
    std::erase(filter_history_, text);
    filter_history_.insert(filter_history_.begin(), text);
    if (filter_history_.size() > kFilterHistorySize) filter_history_.resize(kFilterHistorySize);
    SaveFilterHistory();
  }
  DisplayArchive(ArchiveFile(), false);
}

void TMainController::RemoveFilter() {
  ApplyFilter("", false);
}

void TMainController::SaveFilterHistory() {
  for (int i = 0; i < kFilterHistorySize; ++i) {
    const std::string value =
        i < static_cast<int>(filter_history_.size()) ? filter_history_[i] : std::string();
    store_.WriteRegString(kFiltersSection, std::to_string(i + 1), value);
  }
}

// ---- Folder tree ----

void TMainController::SelectTreeNode(int node) {
  const auto& nodes = view_.Tree().Nodes();
  if (node < 0 || node >= static_cast<int>(nodes.size())) return;
  tree_node_ = node;
  const std::string& path = nodes[node].data.FolderPath;
  current_folder_ = path.empty() ? std::string() : path + "/";
  DisplayArchive(ArchiveFile(), false);
}

void TMainController::CollapseAll() {
  current_folder_.clear();
  tree_node_ = 0;
  DisplayArchive(ArchiveFile(), false);
}

// ---- Selection, sorting, find ----

void TMainController::acSelectAllExecute() {
  view_.SelectAll(true);
  ui_.SelectionChanged();
  DisplayTotals(1);
}

void TMainController::acDeselectAllExecute() {
  view_.SelectAll(false);
  ui_.SelectionChanged();
  DisplayTotals(1);
}

void TMainController::acInvertSelectionExecute() {
  view_.InvertSelection();
  ui_.SelectionChanged();
  DisplayTotals(1);
}

void TMainController::acSelectGroupExecute() {
  std::string mask;
  if (ui_.InputBox("Select Group", std::string(kGroupPrompt), mask)) {
    view_.SelectGroup(mask, true);
    ui_.SelectionChanged();
  }
  DisplayTotals(1);
}

void TMainController::acDeselectGroupExecute() {
  std::string mask;
  if (ui_.InputBox("Deselect Group", std::string(kGroupPrompt), mask)) {
    view_.SelectGroup(mask, false);
    ui_.SelectionChanged();
  }
  DisplayTotals(1);
}

void TMainController::ListSelectionChanged() {
  DisplayTotals(1);
}

void TMainController::SortByHeader(TColumnId column) {
  view_.SortByHeader(column);
  ui_.RowsChanged();
}

void TMainController::SortByMenu(TColumnId column) {
  view_.SortByMenu(column);
  ui_.RowsChanged();
}

void TMainController::acFindExecute(const TFindCriteria& criteria) {
  find_ = criteria;
  PushHistory(find_history_, criteria.mask, kFindHistorySize);
  SaveHistory(store_.Registry(), kFindSection, find_history_, kFindHistorySize);
  const int row = view_.FindFile(0, find_);
  ui_.SelectionChanged();
  if (row >= 0) {
    ui_.ShowRow(row);
  } else {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNothingFound));
  }
  search_made_ = true;
  EnableMenus();
  DisplayTotals(1);
}

void TMainController::acFindNextExecute() {
  if (!search_made_) return;
  const int first = view_.FirstSelected();
  const int row = view_.FindFile(first < 0 ? 0 : first + 1, find_);
  ui_.SelectionChanged();
  if (row >= 0) {
    ui_.ShowRow(row);
  } else {
    ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOK, std::string(kNothingMore));
  }
  DisplayTotals(1);
}

// ---- Progress ----

void TMainController::StartProgress(TZipCommon& operation) {
  current_operation_ = &operation;
  aborted_ = false;
  ui_.SetStatusText("");
  ui_.ShowProgress(true);
  ui_.SetBusy(true);
}

void TMainController::EndProgress() {
  current_operation_ = nullptr;
  ui_.ShowProgress(false);
  ui_.ProcessMessages();
  ui_.SetBusy(false);
}

void TMainController::ProgressEvent(uint8_t by_file, uint8_t by_archive, int& current_bar, int& total_bar) {
  current_bar = by_file;
  total_bar = by_archive <= 1 ? 1 : by_archive;
  ui_.ProcessMessages();
}

void TMainController::CancelRunningOperation() {
  // Only the operation that opened the progress window is cancelled, never a component left
  // over from an earlier command.
  if (!current_operation_) return;
  current_operation_->SetCancel(true);
  ui_.SetStatusText("Aborting ...");
  aborted_ = true;
}

// ---- Shared engine events ----

void TMainController::WireComponent(TZipCommon& component, const std::string& class_name) {
  component.OnError = [this, class_name, &component](TComponent&, const std::string& file,
                                                     const std::string& ext, const std::string&, int code) {
    HandleError(class_name, component, file, ext, code);
  };
  component.OnGetPassword = [this](TComponent&, const std::string& file, std::string& password,
                                   bool& try_again) { HandlePassword(file, password, try_again); };
  component.OnCorruptZipHeader = [this](TComponent&, THeaderTypeState flags, bool& cancel) {
    HandleCorruptZipHeader(flags, cancel);
  };
  auto disk = [this](const std::string& text, bool& cancel) {
    cancel = ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOKCancel, text) != TMsgAnswer::maOK;
  };
  component.OnGetZipFirstDisk = [disk](TComponent&, bool& cancel) {
    disk("Please insert the FIRST disk of this archive set.", cancel);
  };
  component.OnGetZipLastDisk = [disk](TComponent&, bool& cancel) {
    disk("Please insert the LAST disk of this archive set.", cancel);
  };
  component.OnGetZipNextDisk = [disk](TComponent&, const std::string& volume, bool& cancel) {
    disk("Please insert disk number " + volume, cancel);
  };
  component.OnNextVolume = [this](TComponent&, std::string& volume, const std::string& volume_id, bool exists,
                                  bool& cancel) {
    if (exists) return;
    std::string typed = volume;
    if (ui_.InputBox(volume + " - Volume ID: " + volume_id, "Please enter the full path to " + volume + ":",
                     typed)) {
      volume = typed;
    } else {
      cancel = true;
    }
  };
  component.OnNestedTarFile = [this](TComponent&, const std::string& file, bool& untar) {
    untar = ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNo,
                            "Found Nested Tar File.\r\rFile: " + file +
                                "\rCompressed file is a tar archive.\r\rDecompress the tar archive?") ==
            TMsgAnswer::maYes;
  };
}

void TMainController::HandleError(const std::string& class_name, const TZipCommon& sender,
                                  const std::string& file, const std::string& extended, int code) {
  // Paths keep their case: on this system two names differing in case are two files.
  last_output_.clear();
  last_output_ += ":: ERROR - " + class_name + " ::\n";
  last_output_ += "Archive  : " + sender.ArchiveFile() + "\n";
  last_output_ += "Filename : " + file + "\n";
  last_output_ += "Error No : " + std::to_string(code) + "\n";
  last_output_ += "Message  : " + std::string(MessageText(code)) + "\n";
  last_output_ += "Details  : " + extended + "\n\n\n";
  if (code == kMsgCrcFailed) crc_error_ = true;
  if (code == kMsgDiskFull) disk_full_ = true;
  if (code == kMsgInvalidPassword) {
    password_error_ = true;
    session_password_.clear();
  }
  if (listing_ && &sender == &dorZezAV_) listing_errors_.push_back({code, file});
}

void TMainController::HandlePassword(const std::string& file, std::string& password, bool& try_again) {
  if (!session_password_.empty()) {
    password = session_password_;
    return;
  }
  std::string typed;
  if (ui_.AskPassword(file, typed)) {
    password = typed;
    session_password_ = typed;
    password_error_ = false;
  } else {
    try_again = false;
  }
}

void TMainController::HandleCorruptZipHeader(THeaderTypeState flags, bool& cancel) {
  if (!flags.Contains(htCentral) && !flags.Contains(htEnding)) {
    const TMsgAnswer a =
        ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNo, std::string(kCorruptHeaderQuestion));
    cancel = a != TMsgAnswer::maYes;
    if (cancel && listing_) close_after_listing_ = true;
    header_message_shown_ = true;
    return;
  }
  // The directory is only partly there: the listing stops (the preset answer), and says why.
  cancel = true;
  std::string text(MessageText(kMsgBadFileHeader));
  ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, text + "\r\n" + dorZezAV_.ArchiveFile());
  header_message_shown_ = true;
}

// ---- Check-out ----

bool TMainController::ExitCheckoutCheck() {
  if (!checkout_active_) return true;
  const TMsgAnswer a = ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNoCancel,
                                       "Do you want to delete the Check Out folder \"" + checkout_folder_ +
                                           "\" and the \nprogram group \"" + checkout_group_ + "\" ?");
  if (a == TMsgAnswer::maCancel) return false;
  if (a == TMsgAnswer::maYes) platform::RemoveTree(checkout_folder_);
  checkout_active_ = false;
  return true;
}

}  // namespace orvix
