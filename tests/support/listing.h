// Lists an archive with the directory reader and keeps everything it reported, for tests of
// the families' list steps.
#pragma once

#include <string>
#include <vector>

#include "engine/core/directory_reader.h"
#include "engine/core/format_table.h"

namespace orvix::testing {

struct Listing {
  TArcType type = atNA;
  std::vector<TEntryInfo> entries;
  std::vector<int> errors;
  std::vector<std::string> error_files;  // the file each error names
  int64_t total_unpacked = -1, total_packed = -1;
  int total_files = -1;
  std::vector<std::string> volumes_asked;
  bool ok = false;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TEntryInfo& e : entries) names.push_back(e.name);
    return names;
  }
  int Count(int code) const {
    int n = 0;
    for (int c : errors) n += c == code;
    return n;
  }
  // "name size" per entry, directories as "name/" without a size.
  std::vector<std::string> NamesAndSizes() const {
    std::vector<std::string> out;
    for (const TEntryInfo& e : entries)
      out.push_back(e.is_directory ? e.name : e.name + " " + std::to_string(e.unpacked_size));
    return out;
  }
};

// Volumes are answered from the files that exist (the proposed name), as the console does.
inline Listing ListWith(const TFormatTable& formats, const std::string& path, bool show_dirs = true) {
  Listing l;
  TZezAV reader(formats);
  reader.OnRead = [&](TComponent&, int64_t, int) { l.entries.push_back(reader.Entry()); };
  reader.OnTotals = [&](TComponent&, int64_t unpacked, int64_t packed, int, int files) {
    l.total_unpacked = unpacked;
    l.total_packed = packed;
    l.total_files = files;
  };
  reader.OnError = [&](TComponent&, const std::string& file, const std::string&, const std::string&, int code) {
    l.errors.push_back(code);
    l.error_files.push_back(file);
  };
  reader.OnNextVolume = [&](TComponent&, std::string& name, const std::string&, bool exists, bool& cancel) {
    l.volumes_asked.push_back(name);
    cancel = !exists;
  };
  reader.SetArchiveFile(path);
  l.type = reader.ArcType();
  reader.SetShowEmptyDirs(show_dirs);
  reader.FileSpec() = {"*"};
  l.ok = reader.Activate();
  return l;
}

}  // namespace orvix::testing
