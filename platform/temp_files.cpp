#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace orvix::platform {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// A prefix comes from our own code, but a "/" in it would still place the file elsewhere.
std::string SafePrefix(std::string_view prefix) {
  std::string safe(prefix);
  for (char& c : safe)
    if (c == '/' || c == '\0') c = '_';
  return safe;
}

std::string EnvFolder(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// Private folder for our temporary folders below base: created 0700, and refused when it is a
// link or someone else's (a shared /tmp lets any user create "orvix" first).
std::string PrivateSubfolder(const std::string& base) {
  if (base.empty() || !IsDirectory(base)) return {};
  std::string path = JoinPath(base, "orvix");
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return {};
  return path;
}

// A folder we made read-only (an extracted entry with the DOS read-only bit) must become
// writable again before its entries can go.
void MakeOwnerWritable(int dir_fd) {
  struct stat st;
  if (::fstat(dir_fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
    ::fchmod(dir_fd, (st.st_mode & 07777) | S_IRWXU);
}

// Empties the folder open as dir_fd (which this call closes).
bool RemoveContents(int dir_fd, int depth) {
  MakeOwnerWritable(dir_fd);
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return false;
  }
  bool ok = true;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0 || errno == ENOENT) continue;
    if (errno != EISDIR && errno != EPERM) {
      ok = false;
      continue;
    }
    // A folder: O_NOFOLLOW refuses a link that replaced it since readdir, and unlinkat
    // above already removed any link that was there before.
    constexpr int kMaxDepth = 4096;
    int child = depth < kMaxDepth
                    ? ::openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                    : -1;
    if (child < 0) {
      ok = false;
      continue;
    }
    if (!RemoveContents(child, depth + 1)) ok = false;
    if (::unlinkat(dir_fd, entry->d_name, AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  }
  ::closedir(dir);
  return ok;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::string cwd = CurrentDir();
  return cwd.empty() ? path : JoinPath(cwd, path);
}

std::string CurrentDir() {
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return {};
  std::string dir = cwd;
  std::free(cwd);
  return dir;
}

std::string SystemTempDir() {
  std::string dir = EnvFolder("TMPDIR");
  if (!IsDirectory(dir)) return "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string MakeTempFileName(const std::string& dir, std::string_view prefix) {
  std::string folder = AbsolutePath(dir);
  if (folder.empty() || !CreateDirPath(folder)) folder = SystemTempDir();
  std::string path = JoinPath(folder, SafePrefix(prefix) + "XXXXXX");
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

int CreateUniqueFile(const std::string& dir, std::string_view prefix, std::string& path) {
  path = JoinPath(dir, SafePrefix(prefix) + "XXXXXX");
  return ::mkostemp(path.data(), O_CLOEXEC);
}

std::string TempDirRoot() {
  std::string cache = EnvFolder("XDG_CACHE_HOME");
  if (cache.empty() && !EnvFolder("HOME").empty()) cache = EnvFolder("HOME") + "/.cache";
  if (!cache.empty()) CreateDirPath(cache);
  for (const std::string& base : {EnvFolder("XDG_RUNTIME_DIR"), cache, SystemTempDir()}) {
    std::string root = PrivateSubfolder(base);
    if (!root.empty()) return root;
  }
  return {};
}

std::string MakeTempDir(std::string_view prefix) {
  std::string root = TempDirRoot();
  if (root.empty()) return {};
  std::string path = JoinPath(root, SafePrefix(prefix) + "XXXXXX");
  if (!::mkdtemp(path.data())) return {};
  return path;
}

std::string MakeTempDirIn(const std::string& dir, std::string_view prefix) {
  std::string absolute = AbsolutePath(dir.empty() ? "." : dir);
  if (absolute.empty()) return {};
  std::string path = JoinPath(absolute, SafePrefix(prefix) + "XXXXXX");
  if (!::mkdtemp(path.data())) return {};
  return path;
}

bool CreateDirPath(const std::string& path) {
  std::string absolute = AbsolutePath(path);
  if (absolute.empty()) return false;
  if (IsDirectory(absolute)) return true;
  // From the root down: each prefix that ends before a "/" is one folder to make.
  for (size_t pos = 1; pos <= absolute.size(); ++pos) {
    if (pos != absolute.size() && absolute[pos] != '/') continue;
    std::string prefix = absolute.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(absolute);
}

bool RemoveTree(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  RemoveContents(fd, 0);
  return ::rmdir(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace orvix::platform
