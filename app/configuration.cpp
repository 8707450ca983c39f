#include "app/configuration.h"

#include "app/file_associations.h"
#include "platform/desktop_files.h"

namespace orvix::app {

TConfigPage ConfigPageFromIndex(int index) {
  if (index < 0 || index >= kConfigPageCount) return TConfigPage::kView;
  return static_cast<TConfigPage>(index);
}

TPageState ConfigPageState(TConfigPage page, const TDesktopFacts& facts) {
  switch (page) {
    case TConfigPage::kFileAssociations:
      if (facts.association_tool_missing) return {false, std::string(kAssociationToolMissingText)};
      if (!facts.associations_writable) return {false, std::string(kAssociationsDisabledText)};
      break;
    case TConfigPage::kTrayTool:
      if (!facts.tray_installed) return {false, std::string(kTrayMissingText)};
      break;
    default:
      break;
  }
  return {};
}

void SetViewDefaults(AppSettings& s) {
  for (const TSettingChoice& c : kColumnChoices) s.*c.setting = false;
  s.ColDate = s.ColPacked = s.ColUnpacked = s.ColRatio = s.ColPath = true;
  s.FullRowSelect = false;
  s.ShowGridLines = false;
}

namespace {

struct TFolderFlags {
  bool AppSettings::*last;
  bool AppSettings::*other;
};

TFolderFlags FlagsOf(TFolderKind kind) {
  switch (kind) {
    case TFolderKind::kOpen:
      return {&AppSettings::OpenLast, &AppSettings::OpenSystem};
    case TFolderKind::kAdd:
      return {&AppSettings::AddLast, &AppSettings::AddSame};
    case TFolderKind::kExtract:
      break;
  }
  return {&AppSettings::ExtractLast, &AppSettings::ExtractSame};
}

}  // namespace

TFolderChoice FolderChoice(const AppSettings& s, TFolderKind kind) {
  const TFolderFlags f = FlagsOf(kind);
  if (s.*f.last) return TFolderChoice::kLast;
  if (s.*f.other) return TFolderChoice::kOther;
  return TFolderChoice::kFixed;
}

void SetFolderChoice(AppSettings& s, TFolderKind kind, TFolderChoice choice) {
  const TFolderFlags f = FlagsOf(kind);
  s.*f.last = choice == TFolderChoice::kLast;
  s.*f.other = choice == TFolderChoice::kOther;
}

void ChooseVirusScanner(AppSettings& s, int product) {
  if (product < 0 || product >= static_cast<int>(kVirusScanners.size())) return;
  s.AVProduct = product;
  s.VirusScanner = std::string(kVirusScanners[product].program);
  s.Parameters = std::string(kVirusScanners[product].parameters);
}

std::string InfoTipPreview(const AppSettings& s) {
  std::string tip;
  const auto line = [&tip](bool on, std::string_view text) {
    if (!on) return;
    if (!tip.empty()) tip += "\n";
    tip += text;
  };
  line(s.itArcTypeInfo, " Type: ZIP ");
  line(s.itDateInfo, " Modified Date: 29/03/2002 11:39AM ");
  line(s.itPackedSizeInfo, " Packed Size: 72,538 bytes ");
  line(s.itUnpackedSizeInfo, " Unpacked Size: 254,811 bytes ");
  line(s.itNumFilesInfo, " Files in Archive: 3 ");
  line(s.itRatioInfo, " Compression Ratio: 68% ");
  if (s.itShowListingInfo) {
    line(true, " Files Listing:");
    const std::string_view names[] = {"readme.txt", "setup.exe", "licence.txt"};
    const int shown = s.MaxFilesInfo < 3 ? s.MaxFilesInfo : 3;
    for (int i = 0; i < shown; ++i) tip += "\n    " + std::string(names[i]);
  }
  return tip;
}

int TiedAssociation(size_t index) {
  if (index >= kAssociationMimeTypes.size()) return -1;
  for (size_t i = 0; i < kAssociationMimeTypes.size(); ++i)
    if (i != index && kAssociationMimeTypes[i] == kAssociationMimeTypes[index]) return static_cast<int>(i);
  return -1;
}

void SetAssociation(AppSettings& s, size_t index, bool on) {
  if (index >= s.Associations.size()) return;
  s.Associations[index] = on;
  if (const int tied = TiedAssociation(index); tied >= 0) s.Associations[tied] = on;
}

void SetStartupOpen(AppSettings& s, bool on) {
  s.StartupOpen = on;
  if (on) s.StartupWizard = false;
}

void SetStartupWizard(AppSettings& s, bool on) {
  s.StartupWizard = on;
  if (on) s.StartupOpen = false;
}

std::optional<TConfigProblem> CheckConfiguration(const AppSettings& s,
                                                 const std::function<bool(const std::string&)>& program_exists) {
  if (s.AVProduct != 0 && !s.VirusScanner.empty() && !program_exists(s.VirusScanner))
    return TConfigProblem{TConfigPage::kProgramLocations, TConfigField::kVirusScanner, TMsgKind::mkWarning,
                          kInvalidScannerText};
  if (s.ViewerType != 0 && (s.DefaultViewer.empty() || !program_exists(s.DefaultViewer)))
    return TConfigProblem{TConfigPage::kProgramLocations, TConfigField::kDefaultViewer, TMsgKind::mkError,
                          kInvalidViewerText};
  return std::nullopt;
}

bool ProgramExists(const std::string& location) {
  return platform::FindProgram(location).has_value();
}

}  // namespace orvix::app
