// A registry in a fresh temporary folder, removed again at the end of the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/registry.h"

namespace orvix::testing {

class TempRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvix_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    options_.user_dir = root_ + "/user";
    options_.machine_dir = root_ + "/machine";
    registry_ = std::make_unique<platform::Registry>(options_);
  }
  void TearDown() override {
    registry_.reset();
    for (const auto& dir : {options_.user_dir, options_.machine_dir})
      if (std::filesystem::exists(dir)) std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(root_);
  }

  // Makes the machine folder read-only and reopens the registry, as for a normal user.
  void LockMachineHives() {
    std::filesystem::create_directories(options_.machine_dir);
    std::filesystem::permissions(options_.machine_dir,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    registry_ = std::make_unique<platform::Registry>(options_);
  }

  // Every value of a hive as "path\name" -> value, whatever the order they were written in.
  std::map<std::string, platform::RegValue> Dump(platform::RegHive hive) {
    std::map<std::string, platform::RegValue> all;
    registry_->Read(hive, [&](platform::RegTransaction& t) { Walk(t, {}, all); });
    return all;
  }

  std::string root_;
  platform::RegistryOptions options_;
  std::unique_ptr<platform::Registry> registry_;

 private:
  static void Walk(platform::RegTransaction& t, const platform::KeyPath& key,
                   std::map<std::string, platform::RegValue>& all) {
    all[platform::JoinKeyPath(key) + "\\"];  // keys without values count too
    for (auto& value : t.Values(key)) all[platform::JoinKeyPath(key) + "\\" + value.name] = value;
    for (const auto& name : t.SubKeyNames(key)) {
      auto sub = key;
      sub.push_back(name);
      Walk(t, sub, all);
    }
  }
};

}  // namespace orvix::testing
