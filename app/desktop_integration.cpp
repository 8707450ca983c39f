#include "app/desktop_integration.h"

#include "app/file_associations.h"
#include "platform/desktop_files.h"
#include "platform/file.h"
#include "platform/named_lock.h"

namespace orvix::app {

namespace {

bool IsFile(const std::string& path) {
  const auto info = platform::StatPath(path);
  return info && info->is_regular;
}

// The file is absent or one of ours.
bool Ours(const std::string& path) {
  const auto text = platform::ReadTextFile(path);
  if (!text) return !IsFile(path);
  return text->find(std::string("\n") + std::string(kManagedKey) + "\n") != std::string::npos;
}

// Writes an entry of ours unless the same text is already there; a file of someone else's
// stays as it is. changed tells whether the file was (re)written.
bool PutEntry(const std::string& path, const std::string& text, unsigned mode, bool* changed = nullptr) {
  if (changed) *changed = false;
  if (!Ours(path)) return true;
  if (platform::ReadTextFile(path) == text) {
    const auto info = platform::StatPath(path);
    if (info && (info->mode & 07777) == mode) return true;
  }
  if (!platform::WriteTextFile(path, text, mode)) return false;
  if (changed) *changed = true;
  return true;
}

bool RemoveEntry(const std::string& path) {
  if (!IsFile(path) || !Ours(path)) return true;
  return platform::RemoveFileIfPresent(path);
}

std::string In(const std::string& folder, std::string_view file) {
  return folder + "/" + std::string(file);
}

// The characters the freedesktop.org Desktop Entry format reserves inside an Exec argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// The escapes of a value of type string.
std::string EscapeString(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

TDesktopPlaces TDesktopPlaces::FromEnvironment(const std::string& program) {
  TDesktopPlaces places;
  places.enabled = true;
  places.program = program;
  const size_t slash = program.rfind('/');
  const std::string tray = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/orvix-tray";
  places.tray_program = platform::FindProgram(tray).value_or("");
  places.applications_folder = platform::DataHome() + "/applications";
  places.desktop_folder = platform::DesktopFolder();
  places.autostart_folder = platform::ConfigHome() + "/autostart";
  places.data_dirs = platform::DataDirs();
  places.tray_lock = platform::NamedLockPath(std::string(kTrayLockName));
  places.xdg_mime = platform::FindProgram("xdg-mime").value_or("");
  places.mimeapps_file = platform::ConfigHome() + "/mimeapps.list";
  places.mime_packages_folder = platform::DataHome() + "/mime/packages";
  return places;
}

std::string DesktopExecArgument(std::string_view arg) {
  std::string quoted;
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string_view::npos;
  if (quote) quoted += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  if (quote) quoted += '"';
  return EscapeString(quoted);
}

std::string DesktopExec(const std::vector<std::string>& argv) {
  std::string exec;
  for (const std::string& arg : argv) {
    if (!exec.empty()) exec += ' ';
    exec += DesktopExecArgument(arg);
  }
  return exec;
}

std::string ShortcutEntry(const std::string& program, bool hidden, const std::vector<std::string>& mime_types) {
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Orvix\n"
      "Comment=Archive manager\n"
      "Exec=" +
      DesktopExec({program}) +
      " %f\n"
      "Icon=orvix\n"
      "Terminal=false\n"
      "Categories=Utility;Archiving;Compression;\n";
  if (!mime_types.empty()) {
    entry += "MimeType=";
    for (const std::string& mime : mime_types) entry += mime + ";";
    entry += "\n";
  }
  if (hidden) entry += "NoDisplay=true\n";
  entry += std::string(kManagedKey) + "\n";
  return entry;
}

std::string TrayAutostartEntry(const std::string& tray_program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orvix Tray\n"
         "Exec=" +
         DesktopExec({tray_program}) +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n" +
         std::string(kManagedKey) + "\n";
}

bool PackagedMenuEntryExists(const TDesktopPlaces& places) {
  for (const std::string& dir : places.data_dirs)
    if (IsFile(In(dir + "/applications", kShortcutFile))) return true;
  return false;
}

TDesktopFacts DesktopFactsFor(const TDesktopPlaces& places, bool associations_writable) {
  TDesktopFacts facts;
  // Per-user associations are made with xdg-mime; without it the boxes could change nothing.
  facts.associations_writable = associations_writable && !(places.enabled && places.xdg_mime.empty());
  facts.association_tool_missing = associations_writable && !facts.associations_writable;
  // No file-manager integration ships yet; the context-menu boxes stay hidden until one does.
  facts.context_menu_installed = false;
  facts.tray_installed = !places.tray_program.empty();
  facts.desktop_folder = places.desktop_folder.has_value();
  facts.packaged_menu_entry = places.enabled && PackagedMenuEntryExists(places);
  return facts;
}

bool PackagedEntryShown(const TDesktopPlaces& places) {
  const std::string menu = In(places.applications_folder, kShortcutFile);
  if (!IsFile(menu) || !Ours(menu)) return true;
  return platform::ReadTextFile(menu).value_or("").find("\nNoDisplay=true\n") == std::string::npos;
}

bool ApplyMenuEntry(const AppSettings& s, const TDesktopPlaces& places, bool may_hide_packaged) {
  if (!places.enabled) return true;
  const std::string menu = In(places.applications_folder, kShortcutFile);
  const std::vector<std::string> types = AssociatedMimeTypes(s);
  if (PackagedMenuEntryExists(places)) {
    // Our own entry would shadow the package's; only the hidden override is ever ours here, and
    // it names the associated types so that hiding the entry keeps the associations working.
    if (s.ShortcutStartMenu) return RemoveEntry(menu);
    if (may_hide_packaged || !PackagedEntryShown(places))
      return PutEntry(menu, ShortcutEntry(places.program, true, types), 0644);
    return true;
  }
  if (!s.ShortcutStartMenu && types.empty()) return RemoveEntry(menu);
  return PutEntry(menu, ShortcutEntry(places.program, !s.ShortcutStartMenu, types), 0644);
}

bool ApplyShortcuts(const AppSettings& s, const TDesktopPlaces& places, bool may_hide_packaged) {
  if (!places.enabled) return true;
  bool ok = ApplyMenuEntry(s, places, may_hide_packaged);
  if (places.desktop_folder) {
    const std::string desktop = In(*places.desktop_folder, kShortcutFile);
    if (s.ShortcutDesktop) {
      bool written = false;
      ok &= PutEntry(desktop, ShortcutEntry(places.program, false), 0755, &written);
      // Without the trusted mark GNOME's file manager shows the file's text instead of starting it.
      if (written && places.mark_trusted)
        if (const auto gio = platform::FindProgram("gio"))
          platform::RunProgram({*gio, "set", desktop, "metadata::trusted", "true"});
    } else {
      ok &= RemoveEntry(desktop);
    }
  }
  return ok;
}

bool ApplyTrayAutostart(const AppSettings& s, const TDesktopPlaces& places) {
  if (!places.enabled) return true;
  const std::string entry = In(places.autostart_folder, kTrayAutostartFile);
  if (s.EnableTray && !places.tray_program.empty())
    return PutEntry(entry, TrayAutostartEntry(places.tray_program), 0644);
  if (!s.EnableTray) return RemoveEntry(entry);
  return true;  // wanted, but there is no tray program to start
}

bool ApplyTrayRunning(const AppSettings& s, const TDesktopPlaces& places) {
  if (!places.enabled || places.tray_lock.empty()) return true;
  const bool running = platform::NamedLockOwner(places.tray_lock).has_value();
  if (s.EnableTray) {
    if (running || places.tray_program.empty()) return true;
    return platform::StartDetachedProgram({places.tray_program});
  }
  return !running || platform::EndLockOwner(places.tray_lock, kTrayGraceMs);
}

}  // namespace orvix::app
