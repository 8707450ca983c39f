// The disk scanner: roots from FileSpec, an iterative walk with lstat, the result list.
#include "engine/core/file_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "engine/core/mask.h"
#include "platform/dos_time.h"

namespace orvix {
namespace {

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IsHiddenName(std::string_view name) {
  return !name.empty() && name[0] == '.';
}

uint32_t DosAttributes(const std::string& name, mode_t mode) {
  uint32_t attrs = 0;
  if (S_ISDIR(mode)) attrs |= kDosDirectory;
  if (S_ISREG(mode)) attrs |= kDosArchive;
  if (!(mode & S_IWUSR)) attrs |= kDosReadOnly;
  if (IsHiddenName(name)) attrs |= kDosHidden;
  return attrs;
}

struct DirEntry {
  std::string name;
  struct stat st;  // lstat: a link describes itself
};

// Lists a folder without following a link in its place: the folder is opened with O_NOFOLLOW
// and must still be the one lstat saw. Returns false with errno set when it cannot be read.
bool ListFolder(const std::string& path, const struct stat& expected, std::vector<DirEntry>& out,
                bool follow = false) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
    ::close(fd);
    errno = ESTALE;
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  out.clear();
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry{std::string(name), {}};
    // An entry that vanished between readdir and here is simply no longer there.
    if (::fstatat(::dirfd(dir), e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) == 0)
      out.push_back(std::move(entry));
    errno = 0;
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) {
    errno = error;
    return false;
  }
  // Byte order, so the same tree always gives the same archive.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

std::string Extension(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

std::string DecodeMountField(std::string_view field) {
  // mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      auto digit = [&](std::size_t k) { return field[i + k] >= '0' && field[i + k] <= '7'; };
      if (digit(1) && digit(2) && digit(3)) {
        out.push_back(
            static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool UnderPseudoTree(const std::string& mount_point) {
  for (const char* top : {"/proc", "/sys", "/dev", "/run"}) {
    std::string_view t = top;
    if (mount_point.compare(0, t.size(), t) == 0 &&
        (mount_point.size() == t.size() || mount_point[t.size()] == '/'))
      return true;
  }
  return false;
}

bool PseudoFsType(const std::string& type) {
  static constexpr std::string_view kPseudo[] = {
      "proc",     "sysfs",     "devtmpfs",  "devpts",          "tmpfs",      "ramfs",      "cgroup",
      "cgroup2",  "bpf",       "debugfs",   "tracefs",         "securityfs", "pstore",     "configfs",
      "fusectl",  "mqueue",    "hugetlbfs", "binfmt_misc",     "autofs",     "rpc_pipefs", "nsfs",
      "efivarfs", "selinuxfs", "squashfs",  "fuse.gvfsd-fuse", "fuse.portal"};
  for (auto p : kPseudo)
    if (type == p) return true;
  return false;
}

}  // namespace

std::vector<TScanMount> ScanMountsFromMountInfo(std::string_view mountinfo) {
  // 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
  // (1) (2) (3)  (4)   (5)   (6)       (7)      (8) (9)  (10)      (11)
  std::vector<TScanMount> mounts;
  std::set<std::string> devices;
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point, word;
    if (!(fields >> id >> parent >> device >> root >> mount_point)) continue;
    while (fields >> word && word != "-") {
    }
    std::string type, source;
    if (!(fields >> type >> source)) continue;
    mount_point = DecodeMountField(mount_point);
    // A bind of a subtree shows its folder as root; the whole filesystem is listed elsewhere.
    if (root != "/" || PseudoFsType(type) || UnderPseudoTree(mount_point)) continue;
    if (!devices.insert(device).second) continue;
    mounts.push_back({mount_point, type});
  }
  std::sort(mounts.begin(), mounts.end(),
            [](const TScanMount& a, const TScanMount& b) { return a.mount_point < b.mount_point; });
  return mounts;
}

TFileScan::TFileScan() = default;

std::string TFileScan::BaseDir() const {
  if (!root_dir_.empty()) return StripTrailingSlashes(root_dir_);
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

void TFileScan::Found(TFileObject&& entry) {
  if (OnFoundEntry) {
    OnFoundEntry(entry);
  } else {
    files_.push_back(std::move(entry));
  }
}

void TFileScan::Scan() {
  files_.clear();
  files_count_ = files_size_ = 0;
  std::vector<std::string> pending;
  for (const auto& entry : file_spec_)
    if (entry.find_first_not_of(' ') != std::string::npos) pending.push_back(entry);

  auto root_of = [&](const std::string& entry) {
    std::string dir = std::string(DirPart(entry));
    if (dir.empty()) return BaseDir();
    if (dir[0] != '/') dir = Join(BaseDir(), dir);
    return StripTrailingSlashes(dir);
  };
  auto mask_of = [](std::string_view file_part) {
    return file_part.empty() || file_part == "*.*" ? std::string("*") : std::string(file_part);
  };

  while (!pending.empty() && !Stopped()) {
    const std::string root = root_of(pending.front());
    std::vector<std::string> masks{mask_of(FilePart(pending.front()))};
    // Later entries for the same folder join this walk: one already covered by a collected
    // mask is dropped, one that covers a collected mask replaces it.
    for (auto it = pending.begin() + 1; it != pending.end();) {
      if (root_of(*it) != root) {
        ++it;
        continue;
      }
      std::string mask = mask_of(FilePart(*it));
      bool merged = false;
      for (auto& have : masks) {
        if (MatchMask(mask, have)) {
          merged = true;
          break;
        }
        if (MatchMask(have, mask)) {
          have = mask;
          merged = true;
          break;
        }
      }
      if (!merged) masks.push_back(mask);
      it = pending.erase(it);
    }
    pending.erase(pending.begin());
    ScanRoot(root, masks);
  }
  if (!OnFoundEntry) SetSorted(sorted_);
}

void TFileScan::ScanMaskString(std::string_view text) {
  files_.clear();
  files_count_ = files_size_ = 0;
  struct stat st;
  std::string root = BaseDir();
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  std::vector<std::string> masks;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string_view mask = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    while (!mask.empty() && mask.front() == ' ') mask.remove_prefix(1);
    if (!mask.empty()) masks.emplace_back(mask == "*.*" ? std::string_view("*") : mask);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (!masks.empty()) ScanRoot(root, masks);
  if (!OnFoundEntry) SetSorted(sorted_);
}

void TFileScan::ScanRoot(const std::string& root, const std::vector<std::string>& masks) {
  if (OnRootDirChange) OnRootDirChange(root);
  if (scan_options_ != soScanDrvs) {
    WalkTree(root, masks, false);
    return;
  }
  std::ifstream in(MountInfoPath);
  std::stringstream text;
  text << in.rdbuf();
  for (const auto& mount : ScanMountsFromMountInfo(text.str())) {
    if (Stopped()) break;
    WalkTree(mount.mount_point, masks, true);
  }
}

// Depth first, in name order, with an explicit stack so that deep trees cost neither stack
// nor open descriptors (each folder is read whole and closed before its children).
void TFileScan::WalkTree(const std::string& root, const std::vector<std::string>& mask_texts,
                         bool stay_on_device) {
  std::vector<TInternalMask> masks(mask_texts.begin(), mask_texts.end());
  auto matches = [&](const std::string& name) {
    TFoldedName folded = FoldName(name);
    for (const auto& m : masks)
      if (m.Matches(folded)) return true;
    return false;
  };
  auto skip = [&](const std::string& path, TScanSkip reason, int error) {
    if (OnSkip) OnSkip(path, reason, error);
  };

  struct stat root_st;
  if (::stat(root.c_str(), &root_st) != 0 || !S_ISDIR(root_st.st_mode)) {
    skip(root, TScanSkip::kUnreadableFolder, errno ? errno : ENOTDIR);
    return;
  }
  struct Frame {
    std::string path;
    std::vector<DirEntry> entries;
    std::size_t next = 0;
  };
  std::set<std::pair<dev_t, ino_t>> seen{{root_st.st_dev, root_st.st_ino}};
  std::vector<Frame> stack;
  if (OnRecurseDir) OnRecurseDir(root);
  // The root itself may be a link the user named; it is opened through it.
  stack.push_back({root, {}, 0});
  if (!ListFolder(root, root_st, stack.back().entries, true)) {
    skip(root, TScanSkip::kUnreadableFolder, errno);
    return;
  }

  while (!stack.empty() && !Stopped()) {
    Frame& frame = stack.back();
    if (frame.next == frame.entries.size()) {
      stack.pop_back();
      continue;
    }
    const DirEntry& entry = frame.entries[frame.next++];
    const std::string path = Join(frame.path, entry.name);
    struct stat st = entry.st;

    if (S_ISLNK(st.st_mode)) {
      if (::stat(path.c_str(), &st) != 0) {
        skip(path, TScanSkip::kBrokenLink, errno);
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        skip(path, TScanSkip::kLinkToFolder, 0);
        continue;
      }
    }

    TFileObject object;
    object.name = entry.name;
    object.directory = frame.path;
    object.attributes = DosAttributes(entry.name, st.st_mode);
    object.mode = st.st_mode;
    object.mtime = st.st_mtime;
    object.dos_date = platform::UnixToDosDateTime(st.st_mtime);

    if (S_ISDIR(st.st_mode)) {
      if (update_list_ && PassesAttributeFilter(object.attributes, attributes_, attributes_ex_))
        Found(std::move(object));
      if (!recurse_dirs_ || (IsHiddenName(entry.name) && !include_hidden_dirs_)) continue;
      if (stay_on_device && st.st_dev != root_st.st_dev) continue;  // another mount, walked on its own
      if (!seen.insert({st.st_dev, st.st_ino}).second) {
        skip(path, TScanSkip::kFolderSeen, 0);
        continue;
      }
      Frame child{path, {}, 0};
      if (!ListFolder(path, st, child.entries)) {
        skip(path, TScanSkip::kUnreadableFolder, errno);
        continue;
      }
      if (OnRecurseDir) OnRecurseDir(path);
      stack.push_back(std::move(child));  // invalidates frame; it is not used below
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      skip(path, TScanSkip::kSpecialFile, 0);
      continue;
    }
    if (!PassesAttributeFilter(object.attributes, attributes_, attributes_ex_) || !matches(entry.name))
      continue;
    object.size = st.st_size;
    ++files_count_;
    files_size_ += st.st_size;
    if (OnScanFile) OnScanFile(path, files_count_, files_size_);
    Found(std::move(object));
  }
}

void TFileScan::SetSorted(TSortOptions order) {
  sorted_ = order;
  auto by_name = [](const TFileObject& a, const TFileObject& b) {
    return a.directory != b.directory ? a.directory < b.directory : a.name < b.name;
  };
  switch (order) {
    case soUnsort:
      break;
    case soByName:
      std::stable_sort(files_.begin(), files_.end(), by_name);
      break;
    case soByType:
      std::stable_sort(files_.begin(), files_.end(), [&](const TFileObject& a, const TFileObject& b) {
        std::string ea = Extension(a.name), eb = Extension(b.name);
        return ea != eb ? ea < eb : by_name(a, b);
      });
      break;
    case soBySize:
      std::stable_sort(files_.begin(), files_.end(),
                       [](const TFileObject& a, const TFileObject& b) { return a.size < b.size; });
      break;
    case soByTime:
      std::stable_sort(files_.begin(), files_.end(),
                       [](const TFileObject& a, const TFileObject& b) { return a.mtime < b.mtime; });
      break;
  }
  if (!files_.empty() && OnFinished) OnFinished(files_count_, files_size_);
}

}  // namespace orvix
