#include "engine/core/header_walk.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/file_source.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "platform/folders.h"

namespace orvix {

bool TWalkFile::Open(const std::string& path) {
  platform::File f = platform::File::OpenRead(path);
  if (!f.IsOpen()) return false;
  file_ = std::move(f);
  source_ = std::make_unique<FileSource>(file_);
  path_ = path;
  if (auto info = platform::StatPath(path)) visited_.insert({info->dev, info->ino});
  return true;
}

bool TWalkFile::Read(int64_t pos, std::size_t n, std::vector<uint8_t>& out) const {
  out.clear();
  if (!source_ || pos < 0 || n > kMaxWalkRead || pos > Size() || static_cast<int64_t>(n) > Size() - pos)
    return false;
  out.resize(n);
  if (n == 0) return true;
  if (source_->ReadAt(pos, out.data(), n) != static_cast<int64_t>(n)) {
    out.clear();
    return false;
  }
  return true;
}

std::vector<uint8_t> TWalkFile::ReadUpTo(int64_t pos, std::size_t n) const {
  std::vector<uint8_t> out;
  if (!source_ || pos < 0 || pos >= Size()) return out;
  n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(std::min(n, kMaxWalkRead)), Size() - pos));
  out.resize(n);
  int64_t got = source_->ReadAt(pos, out.data(), n);
  out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return out;
}

bool TWalkFile::Visited(const std::string& path) const {
  auto info = platform::StatPath(path);
  return info && visited_.contains({info->dev, info->ino});
}

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The file by its exact name, else a file in its folder whose name differs only in case.
std::string FindVolumeFile(const std::string& path) {
  if (platform::StatPath(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (auto names = platform::ListFolder(folder)) {
    for (const std::string& n : *names)
      if (SameNoCase(n, name)) return slash == std::string::npos ? n : folder + n;
  }
  return path;
}

}  // namespace

bool OpenNextVolume(TListRun& run, TWalkFile& file, const std::string& wanted, int number) {
  if (run.Cancelled()) return false;
  const std::string proposed = FindVolumeFile(wanted);
  if (file.Visited(proposed)) {
    run.Error(proposed, "", kMsgBadFileHeader);
    run.Cancel();
    return false;
  }
  const std::string got = run.RequestVolume(proposed, number);
  if (got.empty()) {
    if (!run.Cancelled()) {
      const bool missing = !platform::StatPath(proposed).has_value();
      run.Error(proposed, "", missing ? kMsgErrorOpeningFile : kMsgUserCanceled);
      run.Cancel();
    }
    return false;
  }
  if (file.Visited(got)) {
    run.Error(got, "", kMsgBadFileHeader);
    run.Cancel();
    return false;
  }
  if (!file.Open(got)) {
    run.Error(got, "", kMsgErrorOpeningFile);
    run.Cancel();
    return false;
  }
  return true;
}

void ReportBrokenWalk(TListRun& run) {
  if (!run.Cancelled()) run.Error(run.ArchiveFile(), "", kMsgBadFileHeader);
}

bool OnlyZerosFrom(const TWalkFile& file, int64_t pos) {
  return !file.IsOpen() || OnlyZerosFrom(file.Source(), pos);
}

bool OnlyZerosFrom(const RandomAccessSource& source, int64_t pos) {
  std::array<uint8_t, 4096> block;
  const int64_t end = source.Size();
  while (pos >= 0 && pos < end) {
    const int64_t got = source.ReadAt(pos, block.data(), block.size());
    if (got <= 0) return false;
    if (std::any_of(block.begin(), block.begin() + got, [](uint8_t b) { return b != 0; })) return false;
    pos += got;
  }
  return true;
}

bool ReadExact(const RandomAccessSource& source, int64_t pos, void* buffer, std::size_t size) {
  if (pos < 0) return false;
  return source.ReadAt(pos, buffer, size) == static_cast<int64_t>(size);
}

void ReportWalkStopped(TListRun& run, const RandomAccessSource& source, int64_t pos) {
  if (!run.Cancelled() && !OnlyZerosFrom(source, pos)) ReportBrokenWalk(run);
}

}  // namespace orvix
