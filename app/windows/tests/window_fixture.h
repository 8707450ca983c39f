// A main window over a settings store in a private temporary folder, as a fresh start of the
// program makes it; the base of the window tests.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "app/app_settings.h"
#include "app/mru_list.h"
#include "app/windows/main_window.h"
#include "platform/registry.h"
#include "tests/support/shell.h"

namespace orvix::testing {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegistryOptions options;
    options.user_dir = tmp_ / "reg/user";
    options.machine_dir = tmp_ / "reg/machine";
    registry_ = std::make_unique<platform::Registry>(options);
    store_ = std::make_unique<app::SettingsStore>(*registry_, app::SettingsOptions{});
    mru_ = std::make_unique<app::MruList>(*registry_);
    Open();
  }

  // A new window over the same store.
  void Open() {
    window_ = std::make_unique<windows::TfmMain>(*store_, *mru_);
    window_->SetRecentDocumentsFile(Xbel());
    window_->Initialize();
    window_->show();
  }
  QString Xbel() { return QString::fromStdString(tmp_ / "share/recently-used.xbel"); }

  TempDir tmp_;
  std::unique_ptr<platform::Registry> registry_;
  std::unique_ptr<app::SettingsStore> store_;
  std::unique_ptr<app::MruList> mru_;
  std::unique_ptr<windows::TfmMain> window_;
};

}  // namespace orvix::testing
