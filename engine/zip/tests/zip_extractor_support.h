// What the extractor tests share: a table with the ZIP row, a run that records every report,
// and a look at what a folder holds afterwards.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/format_table.h"
#include "engine/zip/zip_extractor.h"
#include "engine/zip/zip_format.h"
#include "tests/support/folder_paths.h"

namespace orvix::zip::testing {

const TFormatTable& ZipOnlyTable();

struct Report {
  std::string file;
  int code;
};

struct ExtractRun {
  int processed = 0;
  int done = 0, failed = 0, skipped = 0;
  std::vector<Report> reports;
  std::vector<std::pair<std::string, bool>> ends;  // OnEnd: name, CRC passed

  bool Reported(int code) const {
    for (const Report& r : reports)
      if (r.code == code) return true;
    return false;
  }
  std::string Codes() const {
    std::string s;
    for (const Report& r : reports) s += std::to_string(r.code) + ":" + r.file + " ";
    return s;
  }
};

// Extracts archive into dir with folders created; setup adjusts the extractor first.
ExtractRun RunExtract(const std::string& archive, const std::string& dir,
                      const std::function<void(TUnZip&)>& setup = {});

using orvix::testing::ReadText;
using orvix::testing::TreeOf;

}  // namespace orvix::zip::testing
