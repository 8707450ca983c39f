// The main window's commands: their names, menu captions, whether they are built yet, and the
// rule that enables them (EnableMenus applies the rules; the window only reads the result).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvix::app {

enum TAction : uint8_t {
  // File
  acNewArchive,
  acOpenArchive,
  acCloseArchive,
  acRefresh,
  acMoveArchive,
  acCopyArchive,
  acRenameArchive,
  acDeleteArchive,
  acProperties,
  acPrint,
  acExportList,
  acMailArchive,
  acExit,
  // Actions
  acExtract,
  acAdd,
  acDelete,
  acViewSelected,
  acTest,
  acCheckOut,
  acInstall,
  acVirusScan,
  acMakeSFX,
  acPassword,
  acViewComment,
  acConvert,
  acUUEncode,
  acRepair,
  acBatch,
  acQuickBackup,
  acManageBackups,
  acWizard,
  // Edit and view
  acSelectAll,
  acDeselectAll,
  acInvertSelection,
  acSelectGroup,
  acDeselectGroup,
  acSort,
  acFind,
  acFindNext,
  acShowExplorer,
  acShowFilter,
  acViewLastOutput,
  acCancelTask,
  acConfigure,
  acFavorites,
  // Help
  acHelpContents,
  acAbout,
  kActionCount
};

// When a command is enabled.
enum class TEnableRule : uint8_t {
  kAlways,
  kArchiveOpen,  // a valid archive is open
  kInstall,      // open, and an install program was found at the root
  kFindNext,     // open, and a search was made
  kSfx,          // by type: can become a self-extractor
  kPassword,     // by type: can carry a password
  kAddDelete,    // by type: writable (with a writer), not CAB
  kTest,         // by type: testable, not CAB
  kExtract,      // by type: extractable (with an extractor)
  kComment,      // by type: commentable
};

struct TActionInfo {
  TAction id;
  std::string_view name;
  std::string_view caption;
  TEnableRule rule;
  bool built;  // false: the command is shown, and stays disabled until its flow exists
};

inline constexpr std::array<TActionInfo, kActionCount> kActions = {{
    {acNewArchive, "acNewArchive", "&New Archive ...", TEnableRule::kAlways, true},
    {acOpenArchive, "acOpenArchive", "&Open Archive ...", TEnableRule::kAlways, true},
    {acCloseArchive, "acCloseArchive", "&Close Archive", TEnableRule::kArchiveOpen, true},
    {acRefresh, "acRefresh", "&Refresh", TEnableRule::kArchiveOpen, true},
    {acMoveArchive, "acMoveArchive", "&Move Archive ...", TEnableRule::kArchiveOpen, false},
    {acCopyArchive, "acCopyArchive", "Cop&y Archive ...", TEnableRule::kArchiveOpen, false},
    {acRenameArchive, "acRenameArchive", "Rena&me Archive ...", TEnableRule::kArchiveOpen, false},
    {acDeleteArchive, "acDeleteArchive", "&Delete Archive", TEnableRule::kArchiveOpen, false},
    {acProperties, "acProperties", "Propert&ies ...", TEnableRule::kArchiveOpen, false},
    {acPrint, "acPrint", "&Print Content List ...", TEnableRule::kArchiveOpen, false},
    {acExportList, "miExportList", "Export Content &List", TEnableRule::kArchiveOpen, false},
    {acMailArchive, "acMailArchive", "M&ail Archive ...", TEnableRule::kArchiveOpen, false},
    {acExit, "acExit", "E&xit", TEnableRule::kAlways, true},
    {acExtract, "acExtract", "&Extract ...", TEnableRule::kExtract, true},
    {acAdd, "acAdd", "&Add ...", TEnableRule::kAddDelete, true},
    {acDelete, "acDelete", "&Delete ...", TEnableRule::kAddDelete, true},
    {acViewSelected, "acViewSelected", "&View Selected Files", TEnableRule::kArchiveOpen, false},
    {acTest, "acTest", "&Test Archive", TEnableRule::kTest, false},
    {acCheckOut, "acCheckOut", "&Check Out ...", TEnableRule::kArchiveOpen, false},
    {acInstall, "acInstall", "&Install", TEnableRule::kInstall, false},
    {acVirusScan, "acVirusScan", "&Virus Scan", TEnableRule::kArchiveOpen, false},
    {acMakeSFX, "acMakeSFX", "&Make .EXE File ...", TEnableRule::kSfx, false},
    {acPassword, "acPassword", "&Password ...", TEnableRule::kPassword, true},
    {acViewComment, "acViewComment", "View &Comment", TEnableRule::kComment, false},
    {acConvert, "acConvert", "C&onvert Archive ...", TEnableRule::kAlways, false},
    {acUUEncode, "acUUEncode", "&UUEncode ...", TEnableRule::kAlways, false},
    {acRepair, "acRepair", "&Repair ZIP Archive ...", TEnableRule::kAlways, false},
    {acBatch, "acBatch", "&Batch ...", TEnableRule::kAlways, false},
    {acQuickBackup, "acQuickBackup", "&Quick Backup", TEnableRule::kAlways, false},
    {acManageBackups, "acManageBackups", "&Manage Backups ...", TEnableRule::kAlways, false},
    {acWizard, "acWizard", "&Wizard ...", TEnableRule::kAlways, false},
    {acSelectAll, "acSelectAll", "Select &All", TEnableRule::kArchiveOpen, true},
    {acDeselectAll, "acDeselectAll", "&Deselect All", TEnableRule::kArchiveOpen, true},
    {acInvertSelection, "acInvertSelection", "&Invert Selection", TEnableRule::kArchiveOpen, true},
    {acSelectGroup, "acSelectGroup", "Select &Group ...", TEnableRule::kArchiveOpen, true},
    {acDeselectGroup, "acDeselectGroup", "D&eselect Group ...", TEnableRule::kArchiveOpen, true},
    {acSort, "miSort", "&Sort", TEnableRule::kArchiveOpen, true},
    {acFind, "acFind", "&Find ...", TEnableRule::kArchiveOpen, true},
    {acFindNext, "acFindNext", "Find &Next", TEnableRule::kFindNext, true},
    {acShowExplorer, "acShowExplorer", "Hide E&xplorer", TEnableRule::kAlways, true},
    {acShowFilter, "acShowFilter", "Show &Filter", TEnableRule::kAlways, true},
    {acViewLastOutput, "acViewLastOutput", "View &Last Output", TEnableRule::kAlways, true},
    {acCancelTask, "acCancelTask", "Cancel", TEnableRule::kAlways, true},
    {acConfigure, "acConfigure", "&Configuration ...", TEnableRule::kAlways, true},
    {acFavorites, "acFavorites", "F&avorites", TEnableRule::kAlways, false},
    {acHelpContents, "acHelpContents", "&Contents", TEnableRule::kAlways, false},
    {acAbout, "acAbout", "&About ...", TEnableRule::kAlways, true},
}};

constexpr const TActionInfo& ActionInfo(TAction a) {
  return kActions[a];
}

// Enabled state of every command.
using TActionStates = std::array<bool, kActionCount>;

}  // namespace orvix::app
