#include "engine/formats/cab/cab_set.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/directory_list.h"
#include "platform/file.h"

namespace orvix::cab {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The bare file name a cabinet header gives for its neighbour (DOS paths cut off).
std::string BareName(const char* name) {
  std::string s = name ? name : "";
  if (const std::size_t sep = s.find_last_of("/\\"); sep != std::string::npos) s.erase(0, sep + 1);
  return s;
}

// The file in folder named name, or one whose name differs only in case; "" when neither.
std::string FindBeside(const std::string& folder, const std::string& name) {
  const std::string exact = folder + name;
  if (platform::StatPath(exact)) return exact;
  const std::string dir = folder.empty() ? "." : folder;
  std::optional<platform::FileInfo> info = platform::StatPath(dir);
  std::vector<platform::DirectoryEntry> entries;
  if (!info || !platform::ListDirectory(dir, *info, true, entries)) return {};
  for (const platform::DirectoryEntry& e : entries)
    if (e.info.is_regular && SameNoCase(e.name, name)) return folder + e.name;
  return {};
}

}  // namespace

CabSet::CabSet() : decompressor_(mspack_create_cab_decompressor(&io_.system)) {
  if (decompressor_) decompressor_->set_param(decompressor_, MSCABD_PARAM_DECOMPBUF, 65536);
}

CabSet::~CabSet() {
  if (decompressor_) {
    if (opened_) decompressor_->close(decompressor_, opened_);
    mspack_destroy_cab_decompressor(decompressor_);
  }
}

const char* CabSet::Keep(std::string path) {
  paths_.push_back(std::move(path));
  return paths_.back().c_str();
}

bool CabSet::Open(const std::string& path, bool in_executable, int64_t archive_start) {
  if (!decompressor_) return false;
  if (std::optional<platform::FileInfo> info = platform::StatPath(path)) visited_.insert({info->dev, info->ino});
  const char* name = Keep(path);
  opened_ = in_executable ? decompressor_->search(decompressor_, name) : decompressor_->open(decompressor_, name);
  if (!opened_) return false;
  cabinet_ = opened_;
  for (mscabd_cabinet* c = opened_; c; c = c->next) {
    if (c->base_offset == archive_start) {
      cabinet_ = c;
      break;
    }
  }
  return true;
}

mscabd_cabinet* CabSet::OpenNeighbour(const std::string& from, const char* name, int number,
                                      const Request& request) {
  const std::string bare = BareName(name);
  if (bare.empty()) return nullptr;
  std::string found = FindBeside(FolderOf(from), bare);
  std::string path = request(found.empty() ? FolderOf(from) + bare : found, number);
  if (path.empty()) return nullptr;
  std::optional<platform::FileInfo> info = platform::StatPath(path);
  if (!info || !visited_.insert({info->dev, info->ino}).second) return nullptr;
  return decompressor_->open(decompressor_, Keep(path));
}

void CabSet::JoinNeighbours(const Request& request) {
  if (!cabinet_) return;
  // Previous cabinets first, so that files continued from them can be decoded.
  for (mscabd_cabinet* first = First(); first->flags & MSCAB_HDR_PREVCAB; first = First()) {
    mscabd_cabinet* prev = OpenNeighbour(first->filename, first->prevname, first->set_index, request);
    if (!prev) break;
    if (decompressor_->prepend(decompressor_, first, prev) != MSPACK_ERR_OK) {
      decompressor_->close(decompressor_, prev);
      break;
    }
  }
  mscabd_cabinet* last = cabinet_;
  while (last->nextcab) last = last->nextcab;
  while (last->flags & MSCAB_HDR_NEXTCAB) {
    mscabd_cabinet* next = OpenNeighbour(last->filename, last->nextname, last->set_index + 2, request);
    if (!next) break;
    if (decompressor_->append(decompressor_, last, next) != MSPACK_ERR_OK) {
      decompressor_->close(decompressor_, next);
      break;
    }
    last = next;
  }
}

mscabd_cabinet* CabSet::First() const {
  mscabd_cabinet* c = cabinet_;
  while (c && c->prevcab) c = c->prevcab;
  return c;
}

bool CabSet::MissingPrevious() const {
  const mscabd_cabinet* first = First();
  return first && (first->flags & MSCAB_HDR_PREVCAB);
}

bool CabSet::MissingNext() const {
  const mscabd_cabinet* last = cabinet_;
  while (last && last->nextcab) last = last->nextcab;
  return last && (last->flags & MSCAB_HDR_NEXTCAB);
}

}  // namespace orvix::cab
