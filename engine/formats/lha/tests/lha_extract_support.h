// What the LHA tests share: a table with the LHA row, an extraction run that records every
// report, and a look at what a folder holds afterwards.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/extractor_base.h"
#include "engine/core/format_table.h"
#include "engine/formats/lha/lha_extractor.h"
#include "tests/support/folder_paths.h"

namespace orvix::lha::testing {

const TFormatTable& LhaOnlyTable();

struct ExtractRun {
  int done = 0, failed = 0, skipped = 0;
  std::vector<std::pair<std::string, int>> reports;  // file, code
  std::vector<std::pair<std::string, bool>> ends;    // OnEnd: name, CRC passed

  bool Reported(int code) const;
  std::string Codes() const;
};

// Extracts archive into dir (folders created), or only tests it when dir is empty.
ExtractRun RunExtract(const std::string& archive, const std::string& dir,
                      const std::function<void(TUnLha&)>& setup = {});

using orvix::testing::ReadText;
using orvix::testing::TreeOf;
std::string CorpusPath(const std::string& relative);

}  // namespace orvix::lha::testing
