#include "platform/drive_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/io_loop.h"
#include "platform/temp_files.h"

namespace orvix::platform {

namespace {

constexpr std::string_view kSimulatedDriveFile = ".orvix-drive";
constexpr size_t kMaxSmallFile = 4096;              // sysfs values, the simulated drive file
constexpr size_t kMaxMountInfo = 16 * 1024 * 1024;  // thousands of container mounts fit

constexpr std::array<std::string_view, 7> kTypeNames = {"Unknown", "None",   "Floppy", "Fixed",
                                                        "Network", "CD-ROM", "RAM"};

struct FsTypeRow {
  std::string_view fs_type;
  DriveType type;
};
// File systems whose kind shows in their name; everything else is decided by the block device.
constexpr FsTypeRow kFsTypes[] = {
    {"tmpfs", DriveType::RamDisk},      {"ramfs", DriveType::RamDisk}, {"nfs", DriveType::Remote},
    {"nfs4", DriveType::Remote},        {"cifs", DriveType::Remote},   {"smb3", DriveType::Remote},
    {"smbfs", DriveType::Remote},       {"sshfs", DriveType::Remote},  {"fuse.sshfs", DriveType::Remote},
    {"9p", DriveType::Remote},          {"afs", DriveType::Remote},    {"ceph", DriveType::Remote},
    {"fuse.rclone", DriveType::Remote}, {"davfs", DriveType::Remote},  {"iso9660", DriveType::CdRom},
    {"udf", DriveType::CdRom},
};

// Reads a small system or marker file whole, up to limit bytes, in page-sized steps (procfs
// hands mountinfo out a page at a time).
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit = kMaxSmallFile,
                                         int* error = nullptr) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  std::string text;
  char chunk[4096];
  while (text.size() < limit) {
    int64_t n = ReadFully(fd, chunk, std::min(sizeof(chunk), limit - text.size()));
    if (n < 0) {
      if (error) *error = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  T parsed{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  value = parsed;
  return true;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as three octal digits ("\040").
std::string UnescapeOctal(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i >= 4) {
      auto octal = [](char c) { return c >= '0' && c <= '7'; };
      if (octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
        out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// udev names links in /dev/disk/by-label with blanks and other unsafe bytes as "\x20".
std::string UnescapeUdev(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned value;
    if (s[i] == '\\' && s.size() - i >= 4 && s[i + 1] == 'x' && ParseNumber(s.substr(i + 2, 2), value, 16)) {
      out += static_cast<char>(value);
      i += 3;
      continue;
    }
    out += s[i];
  }
  return out;
}

bool HasOption(std::string_view options, std::string_view wanted) {
  while (!options.empty()) {
    size_t comma = options.find(',');
    if (options.substr(0, comma) == wanted) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

std::string LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ParentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The nearest existing folder of path, with links resolved.
std::optional<std::string> RealFolder(const std::string& path, int* error) {
  std::string current = AbsolutePath(path.empty() ? "." : path);
  while (true) {
    struct stat st;
    if (::stat(current.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) current = ParentFolder(current);
      char* real = ::realpath(current.c_str(), nullptr);
      if (!real) {
        if (error) *error = errno;
        return std::nullopt;
      }
      std::string result = real;
      std::free(real);
      return result;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
      if (error) *error = errno;
      return std::nullopt;
    }
    if (current == "/") {
      if (error) *error = ENOENT;
      return std::nullopt;
    }
    current = ParentFolder(current);
  }
}

struct SimulatedDrive {
  std::string root;
  std::string label;
  uint32_t serial = 0;
  DriveType type = DriveType::Removable;
  bool no_medium = false;
  bool read_only = false;
  std::optional<int64_t> free_space, total_space;
};

std::optional<SimulatedDrive> FindSimulatedDrive(const std::string& real_folder) {
  // Off unless asked for: a marker file could otherwise arrive inside an extracted archive and
  // make its folder look like a floppy.
  const char* enabled = std::getenv("ORVIX_SIMULATED_DRIVES");
  if (!enabled || !*enabled || std::string_view(enabled) == "0") return std::nullopt;
  std::string folder = real_folder;
  while (true) {
    std::string marker = folder + (folder == "/" ? "" : "/") + std::string(kSimulatedDriveFile);
    struct stat st;
    if (::lstat(marker.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      SimulatedDrive drive;
      drive.root = folder;
      std::string text = ReadSmallFile(marker).value_or("");
      std::string_view rest = text;
      while (!rest.empty()) {
        size_t newline = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, newline));
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, equals));
        std::string_view value = Trim(line.substr(equals + 1));
        int64_t number;
        if (key == "label") {
          drive.label = value;
        } else if (key == "serial") {
          ParseNumber(value, drive.serial, 16);
        } else if (key == "type") {
          if (value == "removable") drive.type = DriveType::Removable;
          if (value == "fixed") drive.type = DriveType::Fixed;
        } else if (key == "no_medium") {
          drive.no_medium = value == "1";
        } else if (key == "read_only") {
          drive.read_only = value == "1";
        } else if (key == "free" && ParseNumber(value, number) && number >= 0) {
          drive.free_space = number;
        } else if (key == "total" && ParseNumber(value, number) && number >= 0) {
          drive.total_space = number;
        }
      }
      return drive;
    }
    if (folder == "/") return std::nullopt;
    folder = ParentFolder(folder);
  }
}

// The sysfs folder of a block device and of the whole disk it belongs to (the same folder
// unless the device is a partition).
struct BlockDevice {
  std::string name;  // "sdb1"
  bool removable = false;
  bool empty = false;
};

std::optional<BlockDevice> LookUpBlockDevice(const DriveQuerySources& sources, unsigned major,
                                             unsigned minor) {
  if (major == 0) return std::nullopt;  // anonymous devices: tmpfs, overlay, proc, btrfs subvolumes
  std::string link = sources.sys_dev_block + "/" + std::to_string(major) + ":" + std::to_string(minor);
  char* real = ::realpath(link.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string device_dir = real;
  std::free(real);
  BlockDevice device;
  device.name = LastComponent(device_dir);
  struct stat st;
  std::string disk_dir =
      ::stat((device_dir + "/partition").c_str(), &st) == 0 ? ParentFolder(device_dir) : device_dir;
  device.removable = Trim(ReadSmallFile(disk_dir + "/removable").value_or("")) == "1";
  device.empty = Trim(ReadSmallFile(device_dir + "/size").value_or("")) == "0";
  return device;
}

// The name of the link in folder (/dev/disk/by-label, by-uuid) that points at device_name.
std::optional<std::string> LinkNameFor(const std::string& folder, const std::string& device_name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    char target[PATH_MAX];
    ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof(target) - 1);
    if (n <= 0) continue;
    if (LastComponent(std::string_view(target, static_cast<size_t>(n))) == device_name) {
      found = std::string(name);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// A FAT serial "1234-ABCD" reads as 0x1234ABCD, the way DOS shows it; longer UUIDs give their
// first eight hexadecimal digits.
std::optional<uint32_t> SerialFromUuid(std::string_view uuid) {
  uint32_t serial = 0;
  int digits = 0;
  for (char c : uuid) {
    if (c == '-') continue;
    unsigned value;
    if (!ParseNumber(std::string_view(&c, 1), value, 16)) return std::nullopt;
    serial = (serial << 4) | value;
    if (++digits == 8) break;
  }
  return digits == 8 ? std::optional<uint32_t>(serial) : std::nullopt;
}

std::string HexSerial(uint32_t serial) {
  char text[9];
  std::snprintf(text, sizeof(text), "%08X", serial);
  return text;
}

}  // namespace

std::string_view DriveTypeName(DriveType type) {
  auto index = static_cast<size_t>(type);
  return index < kTypeNames.size() ? kTypeNames[index] : kTypeNames[0];
}

int DiskNumberFromLabel(std::string_view label) {
  constexpr std::string_view kPrefix = "PKBACK# ";
  if (label.substr(0, kPrefix.size()) != kPrefix) return 0;
  label.remove_prefix(kPrefix.size());
  size_t digits = 0;
  while (digits < label.size() && label[digits] >= '0' && label[digits] <= '9') ++digits;
  int number = 0;
  if (!ParseNumber(label.substr(0, digits), number)) return 0;
  return number;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  //   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
  //   id parent dev root point options [optional fields...] - fstype source super-options
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    std::vector<std::string_view> fields;
    while (!line.empty()) {
      size_t blank = line.find(' ');
      if (blank != 0) fields.push_back(line.substr(0, blank));
      line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 2 >= fields.size()) continue;
    MountEntry mount;
    std::string_view device = fields[2];
    size_t colon = device.find(':');
    if (colon == std::string_view::npos || !ParseNumber(device.substr(0, colon), mount.major) ||
        !ParseNumber(device.substr(colon + 1), mount.minor))
      continue;
    mount.root = UnescapeOctal(fields[3]);
    mount.mount_point = UnescapeOctal(fields[4]);
    mount.fs_type = UnescapeOctal(fields[separator + 1]);
    mount.source = UnescapeOctal(fields[separator + 2]);
    mount.read_only = HasOption(fields[5], "ro") ||
                      (separator + 3 < fields.size() && HasOption(fields[separator + 3], "ro"));
    if (mount.mount_point.empty() || mount.mount_point.front() != '/') continue;
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::string_view real_path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& mount : mounts) {
    std::string_view point = mount.mount_point;
    bool holds = point == "/" || real_path == point ||
                 (real_path.size() > point.size() && real_path.substr(0, point.size()) == point &&
                  real_path[point.size()] == '/');
    if (holds && (!best || point.size() >= best->mount_point.size())) best = &mount;
  }
  return best;
}

std::optional<DriveInfo> QueryDrive(const std::string& path, int* error) {
  return QueryDrive(path, error, DriveQuerySources());
}

std::optional<DriveInfo> QueryDrive(const std::string& path, int* error, const DriveQuerySources& sources) {
  if (error) *error = 0;
  std::optional<std::string> folder = RealFolder(path, error);
  if (!folder) return std::nullopt;
  std::optional<std::string> mountinfo = ReadSmallFile(sources.mountinfo, kMaxMountInfo, error);
  if (!mountinfo) return std::nullopt;
  std::vector<MountEntry> mounts = ParseMountInfo(*mountinfo);
  const MountEntry* mount = FindMount(mounts, *folder);
  if (!mount) {
    if (error) *error = ENOENT;
    return std::nullopt;
  }

  DriveInfo info;
  info.root = mount->mount_point;
  info.fs_name = mount->fs_type;
  info.device = mount->source;
  info.read_only = mount->read_only;
  struct statvfs vfs;
  if (::statvfs(folder->c_str(), &vfs) == 0) {
    info.free_space = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    info.total_space = static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
    info.max_name_length = static_cast<uint32_t>(vfs.f_namemax);
    info.serial = static_cast<uint32_t>(vfs.f_fsid);
    if (vfs.f_flag & ST_RDONLY) info.read_only = true;
  }

  info.type = DriveType::Fixed;
  bool known_kind = false;
  for (const FsTypeRow& row : kFsTypes) {
    if (row.fs_type == mount->fs_type) {
      info.type = row.type;
      known_kind = true;
    }
  }
  if (std::optional<BlockDevice> device = LookUpBlockDevice(sources, mount->major, mount->minor)) {
    if (!known_kind && device->removable) info.type = DriveType::Removable;
    info.no_medium = device->removable && device->empty;
    if (auto label = LinkNameFor(sources.disk_by_label, device->name)) info.label = UnescapeUdev(*label);
    if (auto uuid = LinkNameFor(sources.disk_by_uuid, device->name))
      info.serial = SerialFromUuid(*uuid).value_or(info.serial);
  }

  if (std::optional<SimulatedDrive> simulated = FindSimulatedDrive(*folder)) {
    info.simulated = true;
    info.root = simulated->root;
    info.device.clear();
    info.type = simulated->type;
    info.label = simulated->label;
    info.serial = simulated->serial;
    info.no_medium = simulated->no_medium;
    info.read_only = simulated->read_only;
    if (simulated->free_space) info.free_space = *simulated->free_space;
    if (simulated->total_space) info.total_space = *simulated->total_space;
    if (info.no_medium) info.free_space = info.total_space = 0;
  }

  info.type_name = DriveTypeName(info.type);
  info.serial_hex = HexSerial(info.serial);
  info.disk_number = DiskNumberFromLabel(info.label);
  return info;
}

bool ProbeWriteProtected(const DriveInfo& drive) {
  if (drive.read_only) return true;
  std::string path = drive.root + (drive.root == "/" ? "" : "/") + "dorXXXXXX";
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return errno == EROFS;
  ::close(fd);
  return ::unlink(path.c_str()) != 0;
}

}  // namespace orvix::platform
