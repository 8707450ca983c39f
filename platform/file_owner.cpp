#include "platform/file_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <vector>

namespace orvix::platform {

std::optional<FileOwner> OwnerOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  FileOwner owner;
  owner.uid = st.st_uid;
  owner.gid = st.st_gid;
  std::vector<char> buffer(16384);
  struct passwd pw {};
  struct passwd* pw_found = nullptr;
  if (::getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &pw_found) == 0 && pw_found) owner.user = pw.pw_name;
  struct group gr {};
  struct group* gr_found = nullptr;
  if (::getgrgid_r(st.st_gid, &gr, buffer.data(), buffer.size(), &gr_found) == 0 && gr_found) owner.group = gr.gr_name;
  return owner;
}

}  // namespace orvix::platform
