#include "engine/formats/lha/tests/lha_extract_support.h"

#include "engine/formats/lha/lha_format.h"

namespace orvix::lha::testing {

const TFormatTable& LhaOnlyTable() {
  static const TFormatTable table({&kLhaFormat});
  return table;
}

bool ExtractRun::Reported(int code) const {
  for (const auto& r : reports)
    if (r.second == code) return true;
  return false;
}

std::string ExtractRun::Codes() const {
  std::string s;
  for (const auto& r : reports) s += std::to_string(r.second) + ":" + r.first + " ";
  return s;
}

ExtractRun RunExtract(const std::string& archive, const std::string& dir, const std::function<void(TUnLha&)>& setup) {
  ExtractRun run;
  TUnLha unlha(LhaOnlyTable());
  unlha.SetArchiveFile(archive);
  if (!dir.empty()) unlha.SetExtractDir(dir);
  unlha.SetCreateStoredDirs(true);
  unlha.FileSpec() = {"*"};
  unlha.OnError = [&](TComponent&, const std::string& file, const std::string&, const std::string&, int code) {
    run.reports.emplace_back(file, code);
  };
  unlha.OnEnd = [&](TComponent&, const std::string& file, bool pass) { run.ends.emplace_back(file, pass); };
  if (setup) setup(unlha);
  if (dir.empty()) {
    unlha.ExtractTo(eoNone);
  } else {
    unlha.Extract();
  }
  run.done = unlha.DoneCount();
  run.failed = unlha.FailedCount();
  run.skipped = unlha.SkippedCount();
  return run;
}

std::string CorpusPath(const std::string& relative) { return std::string(ORVIX_CORPUS_DIR) + "/" + relative; }

}  // namespace orvix::lha::testing
