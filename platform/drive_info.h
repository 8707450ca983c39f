// The drive query: which medium holds a path, what kind it is, its label, serial number and
// space. On Linux a "drive" is the mount that holds the real path of a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvix::platform {

enum class DriveType {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6
};

// "Unknown", "None", "Floppy", "Fixed", "Network", "CD-ROM", "RAM".
std::string_view DriveTypeName(DriveType type);

struct DriveInfo {
  std::string root;  // the mount point, or the folder of a simulated drive
  DriveType type = DriveType::Unknown;
  std::string type_name;
  std::string label;
  uint32_t serial = 0;
  std::string serial_hex;  // eight upper-case hexadecimal digits
  uint32_t max_name_length = 0;
  std::string fs_name;  // "ext4", "vfat", "tmpfs", ...
  int64_t free_space = 0;
  int64_t total_space = 0;
  int disk_number = 0;  // from a "PKBACK# 001" label, else 0
  bool no_medium = false;
  bool read_only = false;  // mounted read-only, or a simulated drive marked read_only=1
  bool simulated = false;
  std::string device;  // the mount's source ("/dev/sdb1"); empty for a simulated drive
};

// Drive of path (a file or a folder, existing or not: the nearest existing folder counts).
//
// Simulated drives, for tests and for trying spanned archives without a floppy: when the
// environment variable ORVIX_SIMULATED_DRIVES is set (and not "0"), a folder holding a regular
// file named ".orvix-drive" is the root of a drive of its own. The nearest such folder
// on the way up from the path's folder wins over the mount table. The file holds key=value lines
// (blank lines and lines starting with "#" are skipped, unknown keys ignored):
//
//   label=PKBACK# 001     volume label (and with it the disk number)
//   serial=1234ABCD       hexadecimal volume serial number
//   type=removable        removable (the default) or fixed
//   no_medium=1           the drive reports no disk in it (no size)
//   read_only=1           the disk is write-protected
//   free=<bytes>          free and total space; the real file system's when not given
//   total=<bytes>
//
// Returns nullopt with *error (when given) set to an errno value when the path's folder cannot
// be resolved or the mount table cannot be read.
std::optional<DriveInfo> QueryDrive(const std::string& path, int* error = nullptr);

// Whether the drive refuses writes: creates and deletes a temporary "dor" file in its root;
// EROFS, or a file that cannot be deleted again, means protected. A simulated drive marked
// read_only=1 is protected without touching it. Other failures (no permission to write in the
// root) do not count as protection.
bool ProbeWriteProtected(const DriveInfo& drive);

// The number after "PKBACK# " at the start of a label ("PKBACK# 001" gives 1), else 0.
int DiskNumberFromLabel(std::string_view label);

// Where the query looks for system information; tests point it at a fake tree.
struct DriveQuerySources {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string sys_dev_block = "/sys/dev/block";  // "<major>:<minor>" links into /sys/devices
  std::string disk_by_label = "/dev/disk/by-label";
  std::string disk_by_uuid = "/dev/disk/by-uuid";
};
std::optional<DriveInfo> QueryDrive(const std::string& path, int* error, const DriveQuerySources& sources);

// One line of /proc/self/mountinfo.
struct MountEntry {
  unsigned major = 0, minor = 0;
  std::string root;  // the folder of the file system mounted here: "/", or a bind's subtree
  std::string mount_point;
  std::string fs_type;
  std::string source;
  bool read_only = false;
};
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mount holding real_path (absolute, symbolic links resolved): the longest mount point that
// is a prefix of it by whole components, the later one when two mounts share a point.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::string_view real_path);

}  // namespace orvix::platform
