#include "platform/drive_info.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;

class DriveInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvix-drive-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern).string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // A fake system: dir_/medium is mounted from /dev/sdb1 (8:17), a partition of sdb, with the
  // sysfs and /dev/disk links udev would make.
  DriveQuerySources FakeSystem(const std::string& fs_type, bool removable, const std::string& sectors) {
    std::string sys = dir_ + "/sys";
    Write(dir_ + "/mountinfo",
          "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
          "90 27 8:17 / " +
              dir_ + "/medium rw,nosuid shared:40 - " + fs_type + " /dev/sdb1 rw,fmask=0022\n");
    Write(sys + "/devices/block/sdb/removable", removable ? "1\n" : "0\n");
    Write(sys + "/devices/block/sdb/sdb1/partition", "1\n");
    Write(sys + "/devices/block/sdb/sdb1/size", sectors + "\n");
    fs::create_directories(sys + "/dev/block");
    fs::create_directory_symlink("../../devices/block/sdb/sdb1", sys + "/dev/block/8:17");
    fs::create_directories(dir_ + "/disk/by-label");
    fs::create_directories(dir_ + "/disk/by-uuid");
    fs::create_symlink("../../sdb1", dir_ + "/disk/by-label/PKBACK#\\x20001");
    fs::create_symlink("../../sda1", dir_ + "/disk/by-label/OTHER");
    fs::create_symlink("../../sdb1", dir_ + "/disk/by-uuid/1A2B-3C4D");
    fs::create_directories(dir_ + "/medium/sub");
    DriveQuerySources sources;
    sources.mountinfo = dir_ + "/mountinfo";
    sources.sys_dev_block = sys + "/dev/block";
    sources.disk_by_label = dir_ + "/disk/by-label";
    sources.disk_by_uuid = dir_ + "/disk/by-uuid";
    return sources;
  }

  std::string dir_;
};

TEST(MountInfo, ParsesAndFindsTheHoldingMount) {
  std::vector<MountEntry> mounts = ParseMountInfo(
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 27 8:17 / /media/My\\040Stick rw,nosuid shared:40 master:2 - vfat /dev/sdb1 rw\n"
      "41 27 0:50 / /mnt/a ro,relatime - tmpfs tmpfs rw\n"
      "42 41 0:51 / /mnt/a rw - nfs4 server:/export rw\n"
      "43 27 7:0 / /mnt/cd rw - iso9660 /dev/loop0 ro\n"
      "garbage line\n"
      "44 27 x:y / /bad rw - ext4 /dev/x rw\n");
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[1].mount_point, "/media/My Stick");
  EXPECT_EQ(mounts[1].fs_type, "vfat");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  EXPECT_EQ(mounts[1].major, 8u);
  EXPECT_EQ(mounts[1].minor, 17u);
  EXPECT_TRUE(mounts[2].read_only);  // per-mount option
  EXPECT_TRUE(mounts[4].read_only);  // super-block option
  EXPECT_FALSE(mounts[0].read_only);

  struct Case {
    const char* path;
    const char* mount_point;
  } cases[] = {
      {"/", "/"},
      {"/home/user", "/"},
      {"/media/My Stick", "/media/My Stick"},
      {"/media/My Stick/a/b", "/media/My Stick"},
      {"/media/My Sticks", "/"},  // a mount point matches whole components only
      {"/mnt/a/x", "/mnt/a"},
  };
  for (const Case& c : cases) {
    const MountEntry* mount = FindMount(mounts, c.path);
    ASSERT_NE(mount, nullptr) << c.path;
    EXPECT_EQ(mount->mount_point, c.mount_point) << c.path;
  }
  EXPECT_EQ(FindMount(mounts, "/mnt/a/x")->fs_type, "nfs4");  // the later mount covers the earlier
  EXPECT_EQ(FindMount({}, "/x"), nullptr);
}

TEST(DriveInfo, DiskNumberAndTypeNames) {
  struct Case {
    const char* label;
    int number;
  } cases[] = {{"PKBACK# 001", 1}, {"PKBACK# 12", 12}, {"PKBACK# 7X", 7}, {"PKBACK#001", 0},
               {"PKBACK# ", 0},    {"pkback# 001", 0}, {"", 0},           {"PKBACK# 99999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(DiskNumberFromLabel(c.label), c.number) << c.label;
  EXPECT_EQ(DriveTypeName(DriveType::Removable), "Floppy");
  EXPECT_EQ(DriveTypeName(DriveType::Remote), "Network");
  EXPECT_EQ(DriveTypeName(DriveType::CdRom), "CD-ROM");
  EXPECT_EQ(DriveTypeName(DriveType::RamDisk), "RAM");
  EXPECT_EQ(DriveTypeName(DriveType::NoRootDir), "None");
  EXPECT_EQ(DriveTypeName(static_cast<DriveType>(42)), "Unknown");
}

TEST_F(DriveInfoTest, RemovableMediumFromSysfsAndUdevLinks) {
  DriveQuerySources sources = FakeSystem("vfat", true, "2880");
  int error = -1;
  auto drive = QueryDrive(dir_ + "/medium/sub/archive.zip", &error, sources);  // need not exist
  ASSERT_TRUE(drive);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(drive->root, dir_ + "/medium");
  EXPECT_EQ(drive->type, DriveType::Removable);
  EXPECT_EQ(drive->type_name, "Floppy");
  EXPECT_EQ(drive->fs_name, "vfat");
  EXPECT_EQ(drive->device, "/dev/sdb1");
  EXPECT_EQ(drive->label, "PKBACK# 001");
  EXPECT_EQ(drive->disk_number, 1);
  EXPECT_EQ(drive->serial, 0x1A2B3C4Du);
  EXPECT_EQ(drive->serial_hex, "1A2B3C4D");
  EXPECT_FALSE(drive->no_medium);
  EXPECT_FALSE(drive->simulated);
  EXPECT_GT(drive->total_space, 0);
  EXPECT_GT(drive->max_name_length, 0u);
}

TEST_F(DriveInfoTest, KindFollowsFileSystemAndDevice) {
  struct Case {
    const char* fs_type;
    bool removable;
    const char* sectors;
    DriveType type;
    bool no_medium;
  } cases[] = {
      {"ext4", false, "2880", DriveType::Fixed, false},  // a USB disk without the removable flag
      {"vfat", true, "0", DriveType::Removable, true},   // a card reader with no card
      {"iso9660", true, "2880", DriveType::CdRom, false},
      {"udf", false, "2880", DriveType::CdRom, false},
      {"tmpfs", false, "2880", DriveType::RamDisk, false},
      {"nfs4", false, "2880", DriveType::Remote, false},
      {"fuse.sshfs", false, "2880", DriveType::Remote, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    auto drive = QueryDrive(dir_ + "/medium", nullptr, FakeSystem(c.fs_type, c.removable, c.sectors));
    ASSERT_TRUE(drive) << c.fs_type;
    EXPECT_EQ(drive->type, c.type) << c.fs_type;
    EXPECT_EQ(drive->type_name, DriveTypeName(c.type)) << c.fs_type;
    EXPECT_EQ(drive->no_medium, c.no_medium) << c.fs_type;
  }
}

TEST_F(DriveInfoTest, SimulatedDriveWinsAndNearestOneCounts) {
  DriveQuerySources sources = FakeSystem("ext4", false, "2880");
  Write(dir_ + "/medium/floppy/.orvix-drive",
        "# disk two of a spanned backup\n"
        "label=PKBACK# 002\n"
        "serial=cafe0001\n"
        "free=1000\n"
        "total = 1457664 \n"
        "colour=blue\n");
  Write(dir_ + "/medium/floppy/inner/.orvix-drive", "type=fixed\nlabel=DATA\nfree=oops\n");
  fs::create_directories(dir_ + "/medium/floppy/a/b");

  auto drive = QueryDrive(dir_ + "/medium/floppy/a/b/backup.zip", nullptr, sources);
  ASSERT_TRUE(drive);
  EXPECT_TRUE(drive->simulated);
  EXPECT_EQ(drive->root, dir_ + "/medium/floppy");
  EXPECT_EQ(drive->type, DriveType::Removable);
  EXPECT_EQ(drive->label, "PKBACK# 002");
  EXPECT_EQ(drive->disk_number, 2);
  EXPECT_EQ(drive->serial_hex, "CAFE0001");
  EXPECT_EQ(drive->free_space, 1000);
  EXPECT_EQ(drive->total_space, 1457664);
  EXPECT_EQ(drive->fs_name, "ext4");
  EXPECT_FALSE(ProbeWriteProtected(*drive));
  for (const auto& entry : fs::directory_iterator(dir_ + "/medium/floppy"))
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "dor");  // the probe cleaned up

  auto inner = QueryDrive(dir_ + "/medium/floppy/inner", nullptr, sources);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->root, dir_ + "/medium/floppy/inner");
  EXPECT_EQ(inner->type, DriveType::Fixed);
  EXPECT_EQ(inner->disk_number, 0);
  EXPECT_GT(inner->free_space, 0);  // the malformed value leaves the real one

  auto outside = QueryDrive(dir_ + "/medium/sub", nullptr, sources);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(outside->simulated);
  EXPECT_EQ(outside->root, dir_ + "/medium");
}

TEST_F(DriveInfoTest, SimulatedDriveWithoutMediumOrWriteProtected) {
  Write(dir_ + "/empty/.orvix-drive", "no_medium=1\ntotal=1457664\nlabel=PKBACK# 001\n");
  Write(dir_ + "/locked/.orvix-drive", "read_only=1\n");
  auto empty = QueryDrive(dir_ + "/empty/x.zip");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->no_medium);
  EXPECT_EQ(empty->total_space, 0);
  EXPECT_EQ(empty->free_space, 0);

  auto locked = QueryDrive(dir_ + "/locked");
  ASSERT_TRUE(locked);
  EXPECT_TRUE(locked->read_only);
  EXPECT_TRUE(ProbeWriteProtected(*locked));
}

TEST_F(DriveInfoTest, RealSystemAndFailures) {
  auto root = QueryDrive("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->root, "/");
  EXPECT_FALSE(root->fs_name.empty());
  EXPECT_EQ(root->serial_hex.size(), 8u);

  // A link to the folder counts where it leads.
  fs::create_directory_symlink(dir_, dir_ + "-link");
  Write(dir_ + "/.orvix-drive", "label=PKBACK# 003\n");
  auto linked = QueryDrive(dir_ + "-link/missing/deeper/file");
  fs::remove(dir_ + "-link");
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->root, dir_);
  EXPECT_EQ(linked->disk_number, 3);

  DriveQuerySources broken;
  broken.mountinfo = dir_ + "/no-such-mountinfo";
  int error = 0;
  EXPECT_FALSE(QueryDrive(dir_, &error, broken));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace orvix::platform
