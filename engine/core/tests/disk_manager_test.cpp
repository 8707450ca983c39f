#include "engine/core/disk_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/core/class_tree.h"
#include "engine/core/messages.h"
#include "platform/temp_files.h"

namespace orvix {
namespace {

// A simulated removable drive: a folder whose ".orvix-drive" file describes the medium.
class SimulatedDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVIX_SIMULATED_DRIVES", "1", 1);
    root_ = platform::MakeTempDir("disk_test");
    archive_ = root_ + "/backup.zip";
    std::ofstream(archive_) << "x";
  }
  void TearDown() override {
    ::unsetenv("ORVIX_SIMULATED_DRIVES");
    platform::RemoveTree(root_);
  }
  void Describe(const std::string& lines) { std::ofstream(root_ + "/.orvix-drive") << lines; }

  std::string root_;
  std::string archive_;
};

TEST_F(SimulatedDrive, NoDiskAsksUntilOneIsInserted) {
  Describe("label=PKBACK# 002\nno_medium=1\n");
  const TFormatTable no_formats({});
  TUnBase c(no_formats);
  std::vector<int> codes;
  c.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    codes.push_back(code);
  };

  // Not assigned: "is not accessible".
  EXPECT_FALSE(c.QueryDrive(archive_, false));
  EXPECT_EQ(codes, (std::vector<int>{kMsgNotAccessible}));

  // The handler inserts the disk and answers "try again".
  int asked = 0;
  c.OnDiskInDrvErr = [&](TComponent&, bool& abort) {
    EXPECT_TRUE(abort);  // preset
    ++asked;
    Describe("label=PKBACK# 002\n");
    abort = false;
  };
  EXPECT_TRUE(c.QueryDrive(archive_, false));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(c.DiskManager().Removable());
  EXPECT_EQ(c.DiskManager().Info().disk_number, 2);

  // Closing the question aborts with "User canceled".
  Describe("no_medium=1\n");
  c.OnDiskInDrvErr = [](TComponent&, bool&) {};
  codes.clear();
  EXPECT_FALSE(c.QueryDrive(archive_, false));
  EXPECT_EQ(codes, (std::vector<int>{kMsgUserCanceled}));
}

TEST_F(SimulatedDrive, WriteProtectionIsProbedOnlyWhenAsked) {
  Describe("read_only=1\n");
  const TFormatTable no_formats({});
  TCompBase c(no_formats);
  std::vector<int> codes;
  c.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    codes.push_back(code);
  };
  EXPECT_TRUE(c.QueryDrive(archive_, false));
  EXPECT_FALSE(c.QueryDrive(archive_, true));
  EXPECT_EQ(codes, (std::vector<int>{kMsgWriteProtected}));

  c.OnDiskWriteProtectErr = [&](TComponent&, bool& abort) {
    Describe("\n");
    abort = false;
  };
  EXPECT_TRUE(c.QueryDrive(archive_, true));

  // Reports only when the caller asks for them.
  Describe("read_only=1\n");
  c.OnDiskWriteProtectErr = nullptr;
  codes.clear();
  EXPECT_FALSE(c.QueryDrive(archive_, true, /*report_errors=*/false));
  EXPECT_TRUE(codes.empty());
}

TEST(DiskManager, UnreadableDriveIsOfferedForRetry) {
  int queries = 0;
  TDiskManager manager(
      [&](const std::string&, int* error) -> std::optional<platform::DriveInfo> {
        if (++queries < 3) {
          *error = EIO;
          return std::nullopt;
        }
        platform::DriveInfo info;
        info.root = "/media/disk";
        info.type = platform::DriveType::Fixed;
        return info;
      },
      [](const platform::DriveInfo&) { return false; });
  std::vector<std::string> questions;
  std::vector<int> reports;
  TDiskQueryHooks hooks;
  hooks.report = [&](int code) { reports.push_back(code); };

  EXPECT_FALSE(manager.Query("/media/disk/a.zip", false, true, hooks));
  EXPECT_EQ(reports, (std::vector<int>{kMsgNotAccessible}));

  hooks.retry_unreadable = [&](const std::string& message) {
    questions.push_back(message);
    return true;
  };
  EXPECT_TRUE(manager.Query("/media/disk/a.zip", false, true, hooks));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "/MEDIA/DISK/A.ZIP is not accessible\r\n\r\nInput/output error");
  EXPECT_FALSE(manager.Removable());
}

}  // namespace
}  // namespace orvix
