// The desktop side of the settings: the "Orvix" shortcuts in the applications menu and on the
// desktop, and the tray program's autostart entry, all as desktop entry files; and what the
// configuration dialog needs to know about this desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "app/configuration.h"

namespace orvix::app {

struct TDesktopPlaces {
  // Nothing is looked at or written while false: a program run without a desktop, and tests
  // that do not name their own folders, leave the user's files alone.
  bool enabled = false;
  std::string program;       // this program, the shortcuts' command
  std::string tray_program;  // the tray program; "" when it is not installed
  std::string applications_folder;            // $XDG_DATA_HOME/applications
  std::optional<std::string> desktop_folder;  // nothing when the user has none
  std::string autostart_folder;               // $XDG_CONFIG_HOME/autostart
  std::string tray_lock;                      // the running tray's lock file; "" leaves the tray alone
  std::vector<std::string> data_dirs;         // where packaged menu entries live ($XDG_DATA_DIRS)
  bool mark_trusted = true;                   // run "gio set ... metadata::trusted true"
  // The association tools: xdg-mime's path ("" when it is missing, and associations are then
  // left to the store), the user's mimeapps.list and installed MIME packages.
  std::string xdg_mime;
  std::string mimeapps_file;         // $XDG_CONFIG_HOME/mimeapps.list
  std::string mime_packages_folder;  // $XDG_DATA_HOME/mime/packages

  // The user's folders; program is this program's full path, and the tray program is looked
  // for beside it.
  static TDesktopPlaces FromEnvironment(const std::string& program);
};

inline constexpr std::string_view kShortcutFile = "orvix.desktop";
inline constexpr std::string_view kTrayAutostartFile = "orvix-tray.desktop";
// Every entry we write carries this key; a file without it is the user's or a package's, and is
// never replaced or removed.
inline constexpr std::string_view kManagedKey = "X-Orvix-Managed=true";

// One argument of an Exec key: quoted when it holds a reserved character, with the escapes of
// the freedesktop.org Desktop Entry format (inside the quotes and then for the string value), and "%"
// doubled so that it is never read as a field code.
std::string DesktopExecArgument(std::string_view arg);
// The whole value: the arguments escaped and joined by spaces.
std::string DesktopExec(const std::vector<std::string>& argv);

// The shortcut entry opening program with a file; hidden gives the "NoDisplay=true" override
// that takes a packaged entry out of the menu (or keeps an entry that only serves the file
// associations out of it); mime_types are the types associated with the program.
std::string ShortcutEntry(const std::string& program, bool hidden, const std::vector<std::string>& mime_types = {});
std::string TrayAutostartEntry(const std::string& tray_program);

bool PackagedMenuEntryExists(const TDesktopPlaces& places);
// What the configuration dialog shows or disables here.
TDesktopFacts DesktopFactsFor(const TDesktopPlaces& places, bool associations_writable);

// With a packaged entry: whether the menu shows it (no hidden override of ours shadows it).
bool PackagedEntryShown(const TDesktopPlaces& places);
// Puts "ShortcutStartMenu" and "ShortcutDesktop" into effect. The menu box: without a packaged
// entry our own entry comes and goes; with one, checking removes our hidden override of it, and
// the override is written only when the user unchecked the box (may_hide_packaged), never
// because a setting from before the package was installed says "no shortcut". The desktop file
// is made executable and trusted, so that the file manager starts it instead of showing its
// text. False when a file could not be written.
bool ApplyShortcuts(const AppSettings& s, const TDesktopPlaces& places, bool may_hide_packaged = false);
// The applications-menu part of ApplyShortcuts. The entry also names the associated types
// (AssociatedMimeTypes), so without a packaged entry it stays, hidden, while any type is
// associated even when the menu box is off.
bool ApplyMenuEntry(const AppSettings& s, const TDesktopPlaces& places, bool may_hide_packaged = false);
// "EnableTray": the tray program's autostart entry, written or removed.
bool ApplyTrayAutostart(const AppSettings& s, const TDesktopPlaces& places);
// "EnableTray" for the running session: the tray program is started unless it runs already, or
// asked to end (and ended after kTrayGraceMs) when it runs and is not wanted.
inline constexpr int kTrayGraceMs = 5000;
inline constexpr std::string_view kTrayLockName = "OrvixTrayTool";
bool ApplyTrayRunning(const AppSettings& s, const TDesktopPlaces& places);

}  // namespace orvix::app
