// Runs a format's extractor (to a folder, or as a test that writes nothing) and keeps what it
// reported, for the families' extractor tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/extractor_base.h"
#include "engine/core/format_table.h"

namespace orvix::testing {

struct ExtractReport {
  std::string file;
  int code;
};

struct ExtractResult {
  TArcType type = atNA;
  int processed = 0;
  int done = 0, failed = 0, skipped = 0;
  std::vector<ExtractReport> reports;
  std::vector<std::pair<std::string, bool>> ends;  // OnEnd: name, passed
  std::vector<std::string> volumes_asked;

  bool Reported(int code) const {
    for (const ExtractReport& r : reports)
      if (r.code == code) return true;
    return false;
  }
  std::string Codes() const {
    std::string s;
    for (const ExtractReport& r : reports) s += std::to_string(r.code) + ":" + r.file + " ";
    return s;
  }
};

// Extracts archive with the table's extractor for its type: into dir with folders created, or,
// with dir empty, as a test run. Volumes are answered from the files that exist.
inline ExtractResult RunExtractor(const TFormatTable& formats, const std::string& archive, const std::string& dir,
                                  const std::function<void(TUnBase&)>& setup = {}) {
  ExtractResult r;
  TUnBase probe(formats);
  probe.SetArchiveFile(archive);
  r.type = probe.ArcType();
  const TFormatRow* family = formats.Family(r.type);
  if (!family || !family->make_extractor) return r;
  std::unique_ptr<TZipCommon> made = family->make_extractor(formats);
  auto& x = static_cast<TUnBase&>(*made);
  x.SetArchiveFile(archive);
  x.SetExtractDir(dir);
  x.SetCreateStoredDirs(true);
  x.FileSpec() = {"*"};
  x.OnError = [&](TComponent&, const std::string& file, const std::string&, const std::string&, int code) {
    r.reports.push_back({file, code});
  };
  x.OnEnd = [&](TComponent&, const std::string& file, bool pass) { r.ends.emplace_back(file, pass); };
  x.OnNextVolume = [&](TComponent&, std::string& name, const std::string&, bool exists, bool& cancel) {
    r.volumes_asked.push_back(name);
    cancel = !exists;
  };
  if (setup) setup(x);
  r.processed = dir.empty() ? x.ExtractTo(eoNone) : x.Extract();
  r.done = x.DoneCount();
  r.failed = x.FailedCount();
  r.skipped = x.SkippedCount();
  return r;
}

// Every file below root with its bytes (relative, "/"-separated); folders end in "/".
inline std::map<std::string, std::string> ContentsOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).string();
    if (it->is_directory()) {
      out[rel + "/"] = "";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      out[rel] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  return out;
}

}  // namespace orvix::testing
