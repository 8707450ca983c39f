// A private home folder for tests of the desktop side: HOME and the XDG folders point into a
// fresh temporary folder (the system's data and configuration folders too), and the desktop
// session variables are cleared so that the xdg tools take their generic, file-based paths.
// Everything is put back, and the folder removed, at the end of the test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/shell.h"

namespace orvix::testing {

class TempHome {
 public:
  TempHome() {
    Set("HOME", dir_ / "home");
    Set("XDG_CONFIG_HOME", dir_ / "home/.config");
    Set("XDG_DATA_HOME", dir_ / "home/.local/share");
    Set("XDG_CONFIG_DIRS", dir_ / "etc/xdg");
    Set("XDG_DATA_DIRS", dir_ / "usr/share");
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                             "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX"})
      Set(name, std::nullopt);
    std::filesystem::create_directories(dir_ / "home/.config");
    std::filesystem::create_directories(dir_ / "home/.local/share/applications");
    std::filesystem::create_directories(dir_ / "usr/share/applications");
  }
  ~TempHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  TempDir dir_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace orvix::testing
