// The configuration dialog without a window: its pages and their fixed numbers, what each
// control stands for, the choices that set several values at once, the check made on OK, and
// what this desktop offers (pages and boxes that mean nothing here are shown disabled or left
// out, never renumbered).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_settings.h"
#include "app/message_ui.h"

namespace orvix::app {

// The page numbers are part of the command line and of the tray's menu ("-CONFIG 6"): a page
// that is hidden or disabled keeps its number.
enum class TConfigPage : uint8_t {
  kView = 0,
  kToolbar = 1,
  kFolders = 2,
  kProgramLocations = 3,
  kShellExtensions = 4,
  kFileAssociations = 5,
  kTrayTool = 6,
  kMiscellaneous = 7,
};
inline constexpr int kConfigPageCount = 8;

struct TConfigPageInfo {
  TConfigPage id;
  std::string_view caption;
  std::string_view help_topic;
};
inline constexpr std::array<TConfigPageInfo, kConfigPageCount> kConfigPages = {{
    {TConfigPage::kView, "View", "Hlp_CFG_View"},
    {TConfigPage::kToolbar, "Toolbar", "Hlp_CFG_Toolbar"},
    {TConfigPage::kFolders, "Folders", "Hlp_CFG_Folders"},
    {TConfigPage::kProgramLocations, "Program Locations", "Hlp_Program_Locations"},
    {TConfigPage::kShellExtensions, "Shell Extensions", "Hlp_Configuring_Shell"},
    {TConfigPage::kFileAssociations, "File Associations", "Hlp_CFG_File"},
    {TConfigPage::kTrayTool, "Tray Tool", "Hlp_Configuring_Tray"},
    {TConfigPage::kMiscellaneous, "Miscellaneous", "Hlp_CFG_Miscellaneous"},
}};

// Pages 0 to 7 by number; any other number is the first page.
TConfigPage ConfigPageFromIndex(int index);

// ---- What this desktop offers ----

struct TDesktopFacts {
  // The user's association store can be written ("machine write access").
  bool associations_writable = true;
  // A file-manager integration that shows our context-menu items is installed.
  bool context_menu_installed = false;
  // The tray program lies beside this one.
  bool tray_installed = false;
  // The user has a desktop folder (xdg-user-dir DESKTOP exists).
  bool desktop_folder = false;
  // A packaged menu entry (/usr/share/applications/orvix.desktop or another data folder).
  bool packaged_menu_entry = false;
  // Associations cannot be made because xdg-mime (xdg-utils) is missing.
  bool association_tool_missing = false;
};

struct TPageState {
  bool enabled = true;
  std::string reason;  // shown on a disabled page
};
TPageState ConfigPageState(TConfigPage page, const TDesktopFacts& facts);

inline constexpr std::string_view kAssociationsDisabledText =
    "These settings have been disabled. You need write access to your\r\n"
    "file association settings to change these settings.";
inline constexpr std::string_view kAssociationToolMissingText =
    "These settings have been disabled: file associations are made with\r\n"
    "xdg-mime, which is not installed (package xdg-utils).";
inline constexpr std::string_view kTrayMissingText =
    "These settings have been disabled: the tray tool (orvix-tray) is not\r\n"
    "installed beside this program.";
inline constexpr std::string_view kContextMenuMissingText =
    "Context menu items need a file manager integration, which is not installed.";

// ---- Page 0: columns and their defaults ----

struct TSettingChoice {
  std::string_view caption;
  bool AppSettings::*setting;
};
inline constexpr TSettingChoice kColumnChoices[] = {
    {"D&ate", &AppSettings::ColDate},
    {"&Packed", &AppSettings::ColPacked},
    {"Unpac&ked", &AppSettings::ColUnpacked},
    {"Rat&io", &AppSettings::ColRatio},
    {"&Method", &AppSettings::ColMethod},
    {"Attri&butes", &AppSettings::ColAttributes},
    {"Pa&th", &AppSettings::ColPath},
    {"File Type", &AppSettings::ColFileType},
    {"CRC", &AppSettings::ColCRC},
    {"File Offset", &AppSettings::ColFileOffset},
    {"E&ncrypted", &AppSettings::ColEncrypted},
    {"&Volume ID", &AppSettings::ColVolumeID},
    {"Fi&le Comment", &AppSettings::ColFileComment},
};
// "Defaults": Date, Packed, Unpacked, Ratio and Path on, the other columns off, and neither
// full-row select nor grid lines.
void SetViewDefaults(AppSettings& s);

// ---- Page 1: toolbar buttons, as the list shows them ----

inline constexpr TSettingChoice kToolbarChoices[] = {
    {"Add Files", &AppSettings::BtnAddFiles},
    {"Check Out", &AppSettings::BtnCheckOut},
    {"Close Archive", &AppSettings::BtnCloseArchive},
    {"Comment", &AppSettings::BtnComment},
    {"Configuration", &AppSettings::BtnConfiguration},
    {"Delete Files", &AppSettings::BtnDeleteFiles},
    {"Exit", &AppSettings::BtnExit},
    {"Explorer", &AppSettings::BtnExplorer},
    {"Extract Files", &AppSettings::BtnExtractFiles},
    {"Help", &AppSettings::BtnHelp},
    {"Install", &AppSettings::BtnInstall},
    {"Make .EXE", &AppSettings::BtnMakeExe},
    {"New Archive", &AppSettings::BtnNewArchive},
    {"Open Archive", &AppSettings::BtnOpenArchive},
    {"Print Content List", &AppSettings::BtnPrintContentList},
    {"Properties", &AppSettings::BtnProperties},
    {"Show Filter", &AppSettings::BtnFilter},
    {"Test Archive", &AppSettings::BtnTestArchive},
    {"View Files", &AppSettings::BtnViewFiles},
    {"Virus Scan", &AppSettings::BtnVirusScan},
    {"Wizard", &AppSettings::BtnWizard},
};

// ---- Page 2: where the open, add and extract dialogs start ----

enum class TFolderKind : uint8_t { kOpen, kAdd, kExtract };
// kOther is "System default" for the open folder and "Same folder as the archive file" for the
// add and extract folders; kFixed is the "Folder:" choice with its field.
enum class TFolderChoice : uint8_t { kOther, kLast, kFixed };
TFolderChoice FolderChoice(const AppSettings& s, TFolderKind kind);
// A last-folder choice stores its Last flag true and the other flag false, kOther the reverse,
// a fixed folder both false.
void SetFolderChoice(AppSettings& s, TFolderKind kind, TFolderChoice choice);

// ---- Page 3: the viewer and the virus scanner ----

struct TVirusScannerProduct {
  std::string_view name;
  std::string_view program;
  std::string_view parameters;
};
// "AVProduct" indexes this table. The scanner gets the folder to scan as one more argument.
inline constexpr std::array<TVirusScannerProduct, 4> kVirusScanners = {{
    {"None", "", ""},
    {"Custom", "", ""},
    {"ClamAV", "clamscan", "-r --no-summary"},
    {"ClamAV daemon", "clamdscan", "--fdpass -m"},
}};
// Choosing a product fills the program and parameter fields.
void ChooseVirusScanner(AppSettings& s, int product);

// ---- Page 4: context menu items, add defaults and info-tip lines ----

inline constexpr TSettingChoice kContextMenuClickChoices[] = {
    {"Add To Archi&ve ...", &AppSettings::cmAddToArc},
    {"Add to <Filename>", &AppSettings::cmAddToFile},
    {"Add To <Filename>.EXE", &AppSettings::cmAddToExe},
    {"Compress and Email ...", &AppSettings::cmMailArchivePlus},
    {"Compress and Email <Filename>", &AppSettings::cmMailArchive},
    {"Extract To ...", &AppSettings::cmExtractTo},
    {"Extract Here", &AppSettings::cmExtractHere},
    {"Extract To <Filename>/", &AppSettings::cmExtractToFolder},
    {"Extract Archives To ...", &AppSettings::cmExtractMultipleTo},
    {"Extract Archives Here", &AppSettings::cmExtractMultiple},
    {"Extract Each Archive To Separate Folder Here", &AppSettings::cmExtractMultipleSep},
    {"Extract Each Archive To Separate Folder To ...", &AppSettings::cmExtractMultipleToSep},
    {"Scan Archive for Virus", &AppSettings::cmVirusScan},
    {"Convert Archive Format", &AppSettings::cmConvert},
    {"Test Archive", &AppSettings::cmTest},
    {"Make .EXE File", &AppSettings::cmMakeExe},
    {"Repair Zip Archive", &AppSettings::cmRepairZip},
};
inline constexpr TSettingChoice kContextMenuDragChoices[] = {
    {"Extract To ...", &AppSettings::cmDDExtractTo},
    {"Extract Here", &AppSettings::cmDDExtractHere},
    {"Extract To <Folder>/<Filename>/", &AppSettings::cmDDExtractToFolder},
    {"Extract Archives To ...", &AppSettings::cmDDExtractMultipleTo},
    {"Extract Archives Here", &AppSettings::cmDDExtractMultiple},
    {"Extract Each Archive To Separate Folder", &AppSettings::cmDDExtractMultipleSep},
};
inline constexpr TSettingChoice kInfoTipChoices[] = {
    {"Archive &Type", &AppSettings::itArcTypeInfo},
    {"Modified Date", &AppSettings::itDateInfo},
    {"Packed Size", &AppSettings::itPackedSizeInfo},
    {"Unpacked Size", &AppSettings::itUnpackedSizeInfo},
    {"No of Files in Archive", &AppSettings::itNumFilesInfo},
    {"Compression Ratio", &AppSettings::itRatioInfo},
    {"Show Files Listing", &AppSettings::itShowListingInfo},
};
inline constexpr std::string_view kAddArchiveTypes[] = {"BH", "CAB", "JAR", "LHA", "LZH", "TAR", "ZIP"};
inline constexpr std::string_view kAddCompressions[] = {"Maximum", "Normal", "Minimum", "None"};
// The info tip the chosen lines make, with sample values.
std::string InfoTipPreview(const AppSettings& s);

// ---- Page 5: extensions that share one file type on this desktop ----

// The other extension (index into kAssociationExtensions) that is associated together with
// this one, or -1: extensions of one MIME type (".lha" and ".lzh") cannot differ.
int TiedAssociation(size_t index);
void SetAssociation(AppSettings& s, size_t index, bool on);
inline constexpr std::string_view kTiedAssociationsNote =
    ".lha and .lzh are one file type on this desktop: they are associated together.";

// ---- Page 7: the two start-up choices exclude each other ----

void SetStartupOpen(AppSettings& s, bool on);
void SetStartupWizard(AppSettings& s, bool on);

// ---- The check made on OK ----

inline constexpr std::string_view kInvalidScannerText =
    "The location of your antivirus software is invalid. Please\r\nenter a valid location or leave blank if you "
    "do not intend\r\nto scan archives for virus.";
inline constexpr std::string_view kInvalidViewerText =
    "The location of your external viewer is invalid. Please\r\nspecify a valid program to use as the external "
    "viewer\r\nor select \"Use Associated Program\" option. \r\n\r\nIf you select the \"Use External Viewer\" or "
    "\"Ask Me\" \r\noptions, you must specify a valid viewer.";

enum class TConfigField : uint8_t { kVirusScanner, kDefaultViewer };
struct TConfigProblem {
  TConfigPage page;
  TConfigField field;  // the control to focus
  TMsgKind kind;
  std::string_view text;
};
// The first problem, in this order: a scanner location that names no program (with a product
// other than "None"), then a missing viewer when the viewer choice needs one. A location is a
// program when it is an executable file, or a bare name found on PATH ("clamscan").
std::optional<TConfigProblem> CheckConfiguration(
    const AppSettings& s, const std::function<bool(const std::string&)>& program_exists);
bool ProgramExists(const std::string& location);

}  // namespace orvix::app
