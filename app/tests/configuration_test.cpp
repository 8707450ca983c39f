// The configuration dialog's logic: page numbers, the choices that set several values, the
// check on OK with its texts, saving only what the dialog changed, and the desktop entries that
// applying the settings writes.
#include "app/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/desktop_integration.h"
#include "app/main_controller.h"
#include "app/tests/controller_test.h"
#include "app/tests/temp_home.h"
#include "platform/desktop_files.h"
#include "platform/named_lock.h"
#include "platform/processes.h"
#include "tests/support/shell.h"

namespace orvix::app {
namespace {

using orvix::testing::TempDir;

TEST(Configuration, PagesKeepTheirNumbersAndDisabledPagesSayWhy) {
  const struct {
    int index;
    TConfigPage page;
  } cases[] = {{0, TConfigPage::kView},          {4, TConfigPage::kShellExtensions},
               {5, TConfigPage::kFileAssociations}, {6, TConfigPage::kTrayTool},
               {7, TConfigPage::kMiscellaneous}, {8, TConfigPage::kView},
               {-1, TConfigPage::kView},         {1000, TConfigPage::kView}};
  for (const auto& c : cases) EXPECT_EQ(ConfigPageFromIndex(c.index), c.page) << c.index;
  for (int i = 0; i < kConfigPageCount; ++i) EXPECT_EQ(static_cast<int>(kConfigPages[i].id), i);

  TDesktopFacts bare;
  bare.associations_writable = false;
  for (const TConfigPageInfo& info : kConfigPages) {
    const TPageState state = ConfigPageState(info.id, bare);
    const bool disabled = info.id == TConfigPage::kFileAssociations || info.id == TConfigPage::kTrayTool;
    EXPECT_EQ(state.enabled, !disabled) << info.caption;
    EXPECT_EQ(state.reason.empty(), !disabled) << info.caption;
  }
  EXPECT_EQ(ConfigPageState(TConfigPage::kFileAssociations, bare).reason, kAssociationsDisabledText);
  // Without xdg-mime the association page says what is missing.
  TDesktopPlaces no_tool;
  no_tool.enabled = true;
  EXPECT_EQ(ConfigPageState(TConfigPage::kFileAssociations, DesktopFactsFor(no_tool, true)).reason,
            kAssociationToolMissingText);
  TDesktopFacts full{true, true, true, true, true};
  for (const TConfigPageInfo& info : kConfigPages) EXPECT_TRUE(ConfigPageState(info.id, full).enabled);
}

TEST(Configuration, ChoicesThatSetSeveralValues) {
  AppSettings s;
  for (const TSettingChoice& c : kColumnChoices) s.*c.setting = !(s.*c.setting);
  s.FullRowSelect = s.ShowGridLines = true;
  SetViewDefaults(s);
  const AppSettings fresh;
  for (const TSettingChoice& c : kColumnChoices) EXPECT_EQ(s.*c.setting, fresh.*c.setting) << c.caption;
  EXPECT_FALSE(s.FullRowSelect);
  EXPECT_FALSE(s.ShowGridLines);

  // Each folder choice, stored as its two flags and read back as itself.
  const struct {
    TFolderKind kind;
    bool AppSettings::*last;
    bool AppSettings::*other;
  } folders[] = {{TFolderKind::kOpen, &AppSettings::OpenLast, &AppSettings::OpenSystem},
                 {TFolderKind::kAdd, &AppSettings::AddLast, &AppSettings::AddSame},
                 {TFolderKind::kExtract, &AppSettings::ExtractLast, &AppSettings::ExtractSame}};
  for (const auto& f : folders) {
    for (TFolderChoice choice : {TFolderChoice::kLast, TFolderChoice::kOther, TFolderChoice::kFixed}) {
      SetFolderChoice(s, f.kind, choice);
      EXPECT_EQ(s.*f.last, choice == TFolderChoice::kLast);
      EXPECT_EQ(s.*f.other, choice == TFolderChoice::kOther);
      EXPECT_EQ(FolderChoice(s, f.kind), choice);
    }
  }

  // The two start-up choices exclude each other; unchecking one leaves the other alone.
  SetStartupOpen(s, true);
  SetStartupWizard(s, true);
  EXPECT_TRUE(s.StartupWizard);
  EXPECT_FALSE(s.StartupOpen);
  SetStartupOpen(s, true);
  EXPECT_FALSE(s.StartupWizard);
  SetStartupOpen(s, false);
  EXPECT_FALSE(s.StartupWizard);

  ChooseVirusScanner(s, 2);
  EXPECT_EQ(s.VirusScanner, "clamscan");
  EXPECT_EQ(s.Parameters, "-r --no-summary");
  ChooseVirusScanner(s, 3);
  EXPECT_EQ(s.VirusScanner, "clamdscan");
  EXPECT_EQ(s.Parameters, "--fdpass -m");
  ChooseVirusScanner(s, 0);
  EXPECT_EQ(s.AVProduct, 0);
  EXPECT_EQ(s.VirusScanner, "");

  // .lha and .lzh are one type here: their boxes move together, the others alone.
  SetAssociation(s, 8, true);
  EXPECT_TRUE(s.Associations[7]);
  SetAssociation(s, 7, false);
  EXPECT_FALSE(s.Associations[8]);
  SetAssociation(s, 16, true);
  EXPECT_EQ(std::count(s.Associations.begin(), s.Associations.end(), true), 1);

  s.itDateInfo = false;
  s.MaxFilesInfo = 2;
  const std::string tip = InfoTipPreview(s);
  EXPECT_EQ(tip.find("Modified Date"), std::string::npos);
  EXPECT_EQ(tip.substr(0, 12), " Type: ZIP \n");
  EXPECT_NE(tip.find(" Files Listing:\n    readme.txt\n    setup.exe"), std::string::npos);
  EXPECT_EQ(tip.find("licence"), std::string::npos);
}

TEST(Configuration, TheCheckOnOkComesInOrderWithItsTexts) {
  const auto exists = [](const std::string& p) { return p == "/usr/bin/good"; };
  const struct {
    int product;
    std::string scanner;
    int viewer_type;
    std::string viewer;
    std::optional<TConfigField> problem;
  } cases[] = {
      {1, "/nowhere/scan", 1, "", TConfigField::kVirusScanner},  // both wrong: the scanner first
      {1, "", 1, "", TConfigField::kDefaultViewer},              // an empty location is allowed
      {0, "/nowhere/scan", 0, "", std::nullopt},                 // "None" ignores the field
      {2, "/usr/bin/good", 3, "/nowhere/view", TConfigField::kDefaultViewer},
      {2, "/usr/bin/good", 2, "/usr/bin/good", std::nullopt},
      {3, "/usr/bin/good", 0, "/nowhere/view", std::nullopt},  // the associated program needs none
  };
  for (const auto& c : cases) {
    AppSettings s;
    s.AVProduct = c.product;
    s.VirusScanner = c.scanner;
    s.ViewerType = c.viewer_type;
    s.DefaultViewer = c.viewer;
    const auto problem = CheckConfiguration(s, exists);
    ASSERT_EQ(problem.has_value(), c.problem.has_value()) << c.scanner << " " << c.viewer;
    if (!problem) continue;
    EXPECT_EQ(problem->field, *c.problem);
    EXPECT_EQ(problem->page, TConfigPage::kProgramLocations);
    const bool scanner = *c.problem == TConfigField::kVirusScanner;
    EXPECT_EQ(problem->kind, scanner ? TMsgKind::mkWarning : TMsgKind::mkError);
    EXPECT_EQ(problem->text, scanner ? kInvalidScannerText : kInvalidViewerText);
  }
  EXPECT_EQ(kInvalidScannerText,
            "The location of your antivirus software is invalid. Please\r\nenter a valid location or leave blank "
            "if you do not intend\r\nto scan archives for virus.");

  // A bare program name is looked for on PATH, as the scanner table's "clamscan" needs.
  TempDir tmp;
  std::ofstream(tmp / "plain") << "not a program";
  const struct {
    std::string location;
    bool exists;
  } programs[] = {{"sh", true}, {"/bin/sh", true}, {"orvix-no-such-program", false},
                  {tmp / "plain", false}, {tmp.path().string(), false}};
  for (const auto& p : programs) EXPECT_EQ(ProgramExists(p.location), p.exists) << p.location;
}

TEST(DesktopEntries, ExecArgumentsAreEscapedAsTheSpecificationSays) {
  const struct {
    std::string arg;
    std::string exec;
  } cases[] = {
      {"/usr/bin/orvix", "/usr/bin/orvix"},
      {"/opt/my apps/orvix", "\"/opt/my apps/orvix\""},
      {"/opt/100%/orvix", "/opt/100%%/orvix"},
      {"/opt/$HOME/orvix", "\"/opt/\\\\$HOME/orvix\""},
      {"/opt/`id`/orvix", "\"/opt/\\\\`id\\\\`/orvix\""},
      {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
      {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
      {"/opt/it's", "\"/opt/it's\""},
      {"/opt/new\nline", "\"/opt/new\\nline\""},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecArgument(c.arg), c.exec) << c.arg;
  EXPECT_EQ(DesktopExec({"/usr/bin/orvix", "a b"}), "/usr/bin/orvix \"a b\"");
  EXPECT_NE(ShortcutEntry("/opt/x y/orvix", false).find("\nExec=\"/opt/x y/orvix\" %f\n"), std::string::npos);
}

class DesktopEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    places_.enabled = true;
    places_.program = "/opt/orvix/bin/orvix";
    places_.applications_folder = tmp_ / "data/applications";
    places_.autostart_folder = tmp_ / "config/autostart";
    places_.data_dirs = {tmp_ / "usr/share"};
    places_.mark_trusted = false;
  }
  bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  std::string Text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TempDir tmp_;
  TDesktopPlaces places_;
};

TEST_F(DesktopEntriesTest, MenuShortcutComesAndGoesAndAPackagedEntryIsHiddenByAnOverride) {
  const std::string menu = places_.applications_folder + "/orvix.desktop";
  AppSettings s;
  s.ShortcutStartMenu = true;
  ASSERT_TRUE(ApplyShortcuts(s, places_));
  EXPECT_EQ(Text(menu), ShortcutEntry(places_.program, false));
  s.ShortcutStartMenu = false;
  ASSERT_TRUE(ApplyShortcuts(s, places_));
  EXPECT_FALSE(Exists(menu));

  // A package's entry: unchecking writes the hidden override, checking takes it away again.
  std::filesystem::create_directories(tmp_ / "usr/share/applications");
  std::ofstream(tmp_ / "usr/share/applications/orvix.desktop") << "[Desktop Entry]\nName=Orvix\n";
  EXPECT_TRUE(DesktopFactsFor(places_, true).packaged_menu_entry);
  ASSERT_TRUE(ApplyShortcuts(s, places_));  // a stored "no" alone never hides the package's entry
  EXPECT_FALSE(Exists(menu));
  EXPECT_TRUE(PackagedEntryShown(places_));
  ASSERT_TRUE(ApplyShortcuts(s, places_, /*may_hide_packaged=*/true));
  EXPECT_NE(Text(menu).find("\nNoDisplay=true\n"), std::string::npos);
  EXPECT_FALSE(PackagedEntryShown(places_));
  s.ShortcutStartMenu = true;
  ASSERT_TRUE(ApplyShortcuts(s, places_));
  EXPECT_FALSE(Exists(menu));

  // A file the user wrote is never replaced or removed.
  std::ofstream(menu) << "[Desktop Entry]\nName=Mine\n";
  s.ShortcutStartMenu = false;
  ASSERT_TRUE(ApplyShortcuts(s, places_, true));
  EXPECT_EQ(Text(menu), "[Desktop Entry]\nName=Mine\n");
}

TEST_F(DesktopEntriesTest, DesktopShortcutIsExecutableAndOnlyWhereADesktopFolderExists) {
  AppSettings s;
  s.ShortcutDesktop = true;
  ASSERT_TRUE(ApplyShortcuts(s, places_));  // no desktop folder: nothing to do
  EXPECT_FALSE(DesktopFactsFor(places_, true).desktop_folder);
  std::filesystem::create_directories(tmp_ / "Desktop");
  places_.desktop_folder = tmp_ / "Desktop";
  ASSERT_TRUE(ApplyShortcuts(s, places_));
  const std::string file = tmp_ / "Desktop/orvix.desktop";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(Text(file), ShortcutEntry(places_.program, false));
  s.ShortcutDesktop = false;
  ASSERT_TRUE(ApplyShortcuts(s, places_));
  EXPECT_FALSE(Exists(file));
}

TEST_F(DesktopEntriesTest, TrayAutostartEntryFollowsEnableTray) {
  const std::string entry = places_.autostart_folder + "/orvix-tray.desktop";
  AppSettings s;
  ASSERT_TRUE(ApplyTrayAutostart(s, places_));
  EXPECT_FALSE(Exists(entry));  // no tray program installed: no entry that starts nothing
  EXPECT_FALSE(DesktopFactsFor(places_, true).tray_installed);
  places_.tray_program = "/opt/orvix/bin/orvix-tray";
  ASSERT_TRUE(ApplyTrayAutostart(s, places_));
  EXPECT_NE(Text(entry).find("\nExec=/opt/orvix/bin/orvix-tray\n"), std::string::npos);
  s.EnableTray = false;
  ASSERT_TRUE(ApplyTrayAutostart(s, places_));
  EXPECT_FALSE(Exists(entry));
}

TEST(DesktopFolder, IsWhatXdgUserDirSaysWhenThatFolderExistsAndIsNotHome) {
  orvix::testing::TempHome home;
  const std::string dirs = home / "home/.config/user-dirs.dirs";
  const struct {
    std::string line;  // "" for no user-dirs.dirs
    std::string make;  // folder to create below the home folder
    std::optional<std::string> desktop;
  } cases[] = {
      {"", "", std::nullopt},
      {"", "Desktop", "home/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "Schreibtisch", "home/Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(home / "home/Desktop");
    std::filesystem::remove_all(home / "home/Schreibtisch");
    std::filesystem::remove(dirs);
    if (!c.line.empty()) std::ofstream(dirs) << c.line << "\n";
    if (!c.make.empty()) std::filesystem::create_directories(home / ("home/" + c.make));
    const auto desktop = platform::DesktopFolder();
    EXPECT_EQ(desktop, c.desktop ? std::optional<std::string>(home / *c.desktop) : std::nullopt) << c.line;
  }
}

TEST_F(DesktopEntriesTest, TrayIsStartedWhenWantedAndEndedWhenNot) {
  places_.tray_lock = tmp_ / "tray.lock";
  // A tray program that only tells that it was started.
  const std::string tray = tmp_ / "orvix-tray";
  std::ofstream(tray) << "#!/bin/sh\necho started > \"$0.started\"\n";
  std::filesystem::permissions(tray, std::filesystem::perms::owner_all);
  places_.tray_program = tray;
  const auto appears = [](const std::string& path) {
    for (int i = 0; i < 250 && !std::filesystem::exists(path); ++i) usleep(20000);
    return std::filesystem::exists(path);
  };
  AppSettings s;
  ASSERT_TRUE(ApplyTrayRunning(s, places_));
  EXPECT_TRUE(appears(tray + ".started"));

  // A running tray holds its lock with its process id in it: it is not started twice, and it is
  // asked to end when the tray is switched off.
  const auto flock = platform::FindProgram("flock");
  if (!flock) GTEST_SKIP() << "flock is not installed";
  std::filesystem::remove(tray + ".started");
  ASSERT_TRUE(platform::StartDetachedProgram(
      {*flock, "-x", places_.tray_lock, "sh", "-c", "echo $$ > \"$0\"; exec sleep 60", places_.tray_lock}));
  for (int i = 0; i < 250 && !platform::NamedLockOwner(places_.tray_lock); ++i) usleep(20000);
  const auto owner = platform::NamedLockOwner(places_.tray_lock);
  ASSERT_TRUE(owner);
  ASSERT_TRUE(ApplyTrayRunning(s, places_));
  usleep(200000);
  EXPECT_FALSE(std::filesystem::exists(tray + ".started"));
  s.EnableTray = false;
  ASSERT_TRUE(ApplyTrayRunning(s, places_));
  EXPECT_FALSE(platform::NamedLockOwner(places_.tray_lock));
  EXPECT_FALSE(platform::ProcessIsAlive(*owner));
}

class ConfigureCommandTest : public testing::ControllerTest {
 protected:
  // Another program on the same settings: its own connection to the store.
  SettingsStore& Other() {
    if (!other_registry_) {
      other_registry_ = std::make_unique<platform::Registry>(options_);
      other_store_ = std::make_unique<SettingsStore>(*other_registry_, SettingsOptions{});
    }
    return *other_store_;
  }

  std::unique_ptr<platform::Registry> other_registry_;
  std::unique_ptr<SettingsStore> other_store_;
};

TEST_F(ConfigureCommandTest, OpensOnTheAskedPageAndCancelChangesNothing) {
  const auto before = Dump(platform::HKEY_CURRENT_USER);
  for (int index : {6, 9, -2, 3}) {
    ui_.config_edits = {[](AppSettings& s) {
      s.ColCRC = true;
      return false;  // Cancel
    }};
    controller_->CmdConfigure(index);
  }
  ASSERT_EQ(ui_.config_calls.size(), 4u);
  EXPECT_EQ(ui_.config_calls[0].page, TConfigPage::kTrayTool);
  EXPECT_EQ(ui_.config_calls[1].page, TConfigPage::kView);
  EXPECT_EQ(ui_.config_calls[2].page, TConfigPage::kView);
  EXPECT_EQ(ui_.config_calls[3].page, TConfigPage::kProgramLocations);
  // Without desktop folders the tray program is not there: its page is disabled.
  EXPECT_FALSE(ui_.config_calls[0].facts.tray_installed);
  EXPECT_TRUE(ui_.config_calls[0].facts.associations_writable);
  EXPECT_EQ(Dump(platform::HKEY_CURRENT_USER), before);
  EXPECT_FALSE(controller_->Settings().ColCRC);
  EXPECT_EQ(ui_.settings_changed, 0);
}

TEST_F(ConfigureCommandTest, ARefusedOkTellsWhyAndKeepsTheDialogOpen) {
  ui_.config_edits = {
      [](AppSettings& s) {
        s.AVProduct = 1;
        s.VirusScanner = "/nowhere/scanner";
        s.ViewerType = 3;
        s.DefaultViewer = "";
        s.MRUList = 5;
        return true;
      },
      [](AppSettings& s) {
        s.VirusScanner = "";
        return true;
      },
      [](AppSettings& s) {
        s.ViewerType = 0;
        return true;
      },
  };
  controller_->CmdConfigure(0);
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[0].kind, TMsgKind::mkWarning);
  EXPECT_EQ(ui_.messages[0].text, kInvalidScannerText);
  EXPECT_EQ(ui_.messages[1].kind, TMsgKind::mkError);
  EXPECT_EQ(ui_.messages[1].text,
            "The location of your external viewer is invalid. Please\r\nspecify a valid program to use as the "
            "external viewer\r\nor select \"Use Associated Program\" option. \r\n\r\nIf you select the \"Use "
            "External Viewer\" or \"Ask Me\" \r\noptions, you must specify a valid viewer.");
  ASSERT_EQ(ui_.config_problems.size(), 2u);
  EXPECT_EQ(ui_.config_problems[0].field, TConfigField::kVirusScanner);
  EXPECT_EQ(ui_.config_problems[1].field, TConfigField::kDefaultViewer);
  // The third OK went through with every value the dialog held.
  EXPECT_EQ(store_->ReadRegInt("Miscellaneous", "MRUList"), 5);
  EXPECT_EQ(store_->ReadRegInt("ProgramLocations", "AVProduct"), 1);
  EXPECT_EQ(controller_->Settings().MRUList, 5);
  EXPECT_EQ(ui_.settings_changed, 1);
}

// The tray's "Configure" runs a second program; what it or a toolbar switch stores while this
// dialog is open must survive this dialog's OK.
TEST_F(ConfigureCommandTest, OkStoresOnlyWhatTheDialogChanged) {
  ui_.config_edits = {[this](AppSettings& s) {
    EXPECT_TRUE(Other().WriteRegBool("View", "ColCRC", true));
    EXPECT_TRUE(Other().WriteRegInt("Miscellaneous", "MRUList", 3));
    EXPECT_TRUE(Other().WriteRegBool("TrayIcon", "EnableTray", false));
    s.ColMethod = true;
    s.StayOnTop = true;
    return true;
  }};
  controller_->CmdConfigure(0);
  EXPECT_TRUE(store_->ReadRegBool("View", "ColCRC"));
  EXPECT_EQ(store_->ReadRegInt("Miscellaneous", "MRUList"), 3);
  EXPECT_FALSE(store_->ReadRegBool("TrayIcon", "EnableTray", true));
  EXPECT_TRUE(store_->ReadRegBool("View", "ColMethod"));
  // The window now shows both its own change and the other program's.
  const AppSettings& s = controller_->Settings();
  EXPECT_TRUE(s.ColCRC && s.ColMethod && s.StayOnTop);
  EXPECT_EQ(s.MRUList, 3);
  EXPECT_TRUE(ui_.applied.stay_on_top);
  EXPECT_EQ(ui_.applied.mru_size, 3);
}

TEST_F(ConfigureCommandTest, ActivationReadsTheSettingsAgainOnlyWhenTheStoreMoved) {
  const int applied = ui_.settings_applied;
  controller_->WindowActivated();
  EXPECT_EQ(ui_.settings_applied, applied);
  ASSERT_TRUE(Other().WriteRegBool("View", "ShowGridLines", true));
  controller_->WindowActivated();
  EXPECT_TRUE(controller_->Settings().ShowGridLines);
  EXPECT_TRUE(ui_.applied.list.grid_lines);
  EXPECT_EQ(ui_.settings_applied, applied + 1);
  EXPECT_EQ(ui_.settings_changed, 1);
  controller_->WindowActivated();
  EXPECT_EQ(ui_.settings_applied, applied + 1);
  // A change of this program's own (a toolbar switch) needs nothing read again.
  ASSERT_TRUE(controller_->SetToolbarOption(TMainController::TToolbarOption::kToolTips, false));
  controller_->WindowActivated();
  EXPECT_EQ(ui_.settings_applied, applied + 1);
}

}  // namespace
}  // namespace orvix::app
