// A main controller over a fresh temporary registry and the scripted user interface, as the
// flow tests drive it: made and started in SetUp, closed in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/main_controller.h"
#include "app/tests/fake_main_ui.h"
#include "app/tests/temp_registry.h"

namespace orvix::testing {

class ControllerTest : public TempRegistryTest {
 protected:
  void SetUp() override {
    TempRegistryTest::SetUp();
    store_ = std::make_unique<app::SettingsStore>(*registry_, app::SettingsOptions{});
    mru_ = std::make_unique<app::MruList>(*registry_);
    controller_ = std::make_unique<app::TMainController>(ui_, *store_, *mru_);
    controller_->FormCreate();
  }
  void TearDown() override {
    controller_->FormDestroy();
    controller_.reset();
    TempRegistryTest::TearDown();
  }

  FakeMainUi ui_;
  std::unique_ptr<app::SettingsStore> store_;
  std::unique_ptr<app::MruList> mru_;
  std::unique_ptr<app::TMainController> controller_;
};

}  // namespace orvix::testing
